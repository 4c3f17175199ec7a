#!/usr/bin/env bash
# Sourced by the test and run scripts: exports the local server's SYSDBA login,
# generated at install time, as TIDEVAULT_FB_USER / TIDEVAULT_FB_PASSWORD.
# The password is read at run time and never stored in the repository.
arquivo=/etc/firebird/3.0/SYSDBA.password
if [ -z "${TIDEVAULT_FB_PASSWORD:-}" ]; then
  if [ -r "$arquivo" ]; then
    TIDEVAULT_FB_USER=$(sed -n 's/^ISC_USER="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$arquivo")
    TIDEVAULT_FB_PASSWORD=$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$arquivo")
  elif command -v sudo >/dev/null 2>&1; then
    TIDEVAULT_FB_USER=$(sudo sed -n 's/^ISC_USER="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$arquivo")
    TIDEVAULT_FB_PASSWORD=$(sudo sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$arquivo")
  fi
fi
export TIDEVAULT_FB_USER="${TIDEVAULT_FB_USER:-SYSDBA}"
export TIDEVAULT_FB_PASSWORD="${TIDEVAULT_FB_PASSWORD:-}"
