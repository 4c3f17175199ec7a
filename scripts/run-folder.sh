#!/usr/bin/env bash
# Sourced by run-service.sh and verify-demo-backup.sh: sets PASTA_EXECUCAO,
# the folder the foreground run installs the service into. It is
# $TIDEVAULT_PASTA_EXECUCAO when set, else run/ in the repository when the
# Firebird server's user can reach it (the server itself reads and writes the
# service database and the work files there), else
# /var/lib/vandoro-tidevault-run.
if [ -n "${TIDEVAULT_PASTA_EXECUCAO:-}" ]; then
  PASTA_EXECUCAO=$TIDEVAULT_PASTA_EXECUCAO
else
  if [ "$(id -u)" -eq 0 ]; then
    como_firebird=(runuser -u firebird --)
  else
    como_firebird=(sudo -u firebird)
  fi
  if "${como_firebird[@]}" test -x "$PWD" 2>/dev/null; then
    PASTA_EXECUCAO=$PWD/run
  else
    PASTA_EXECUCAO=/var/lib/vandoro-tidevault-run
  fi
  unset como_firebird
fi
