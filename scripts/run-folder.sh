#!/usr/bin/env bash
# Sourced by run-service.sh and verify-demo-backup.sh: sets PASTA_EXECUCAO,
# the folder the foreground run installs the service into. It is
# $TIDEVAULT_PASTA_EXECUCAO when set, else run/ in the repository when the
# Firebird server's user can reach it (the server itself reads and writes the
# service database and the work files there) and nobody but root and this
# user can rename the repository or a folder above it (the service uses a
# work folder only then), else /var/lib/vandoro-tidevault-run.

# Whether every folder from $1 up to / belongs to root or this user and no
# one else may write in it, but for a sticky folder of theirs (like /tmp)
# holding a folder of theirs.
so_root_e_usuario_renomeiam() {
  local pasta eu dono modo dono_abaixo=""
  pasta=$(cd "$1" && pwd -P) || return 1
  eu=$(id -u)
  while :; do
    read -r dono modo < <(stat -c '%u %a' "$pasta") || return 1
    [ "$dono" = 0 ] || [ "$dono" = "$eu" ] || return 1
    if (( 8#$modo & 8#022 )); then
      (( 8#$modo & 8#1000 )) || return 1
      [ "$dono_abaixo" = 0 ] || [ "$dono_abaixo" = "$eu" ] || return 1
    fi
    [ "$pasta" = / ] && return 0
    dono_abaixo=$dono
    pasta=$(dirname "$pasta")
  done
}

if [ -n "${TIDEVAULT_PASTA_EXECUCAO:-}" ]; then
  PASTA_EXECUCAO=$TIDEVAULT_PASTA_EXECUCAO
else
  if [ "$(id -u)" -eq 0 ]; then
    como_firebird=(runuser -u firebird --)
  else
    como_firebird=(sudo -u firebird)
  fi
  if "${como_firebird[@]}" test -x "$PWD" 2>/dev/null && so_root_e_usuario_renomeiam "$PWD"; then
    PASTA_EXECUCAO=$PWD/run
  else
    PASTA_EXECUCAO=/var/lib/vandoro-tidevault-run
  fi
  unset como_firebird
fi
