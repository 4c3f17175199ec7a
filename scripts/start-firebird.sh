#!/usr/bin/env bash
# Starts the local Firebird server when it is not running, the way its systemd
# unit does (these machines have no systemd): a runtime folder owned by the
# firebird user, then fbguard as that user. Waits until it accepts connections.
set -euo pipefail

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

if ! pgrep -x fbguard >/dev/null 2>&1 && ! pgrep -x firebird >/dev/null 2>&1; then
  $SUDO install -d -o firebird -g firebird -m 0755 /run/firebird3.0
  if command -v runuser >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
    runuser -u firebird -- /usr/sbin/fbguard -daemon -forever
  else
    $SUDO -u firebird /usr/sbin/fbguard -daemon -forever
  fi
fi

for _ in $(seq 1 50); do
  if port_open; then echo "start-firebird: server is listening on 127.0.0.1:3050"; exit 0; fi
  sleep 0.2
done
echo "start-firebird: the server did not start listening on 127.0.0.1:3050" >&2
exit 1
