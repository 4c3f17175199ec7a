#!/usr/bin/env bash
# Checks the systemd unit with systemd-analyze verify, in a root folder of its
# own (no running systemd needed): the system's unit files, the unit, and the
# program at the unit's ExecStart path. Any word from verify (a warning is
# only a line of output) fails the check, and so do the unit's promises the
# service depends on.
#   verifica-unidade.sh UNIT PROGRAM
set -euo pipefail
unidade=$1
programa=$2
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT

falha() { echo "verifica-unidade: $*" >&2; exit 1; }

valor() { sed -n "s/^$1=//p" "$unidade" | tail -n 1; }

execucao=$(valor ExecStart)
[ -n "$execucao" ] || falha "no ExecStart"
install -d "$raiz/etc/systemd/system" "$raiz/usr/lib/systemd" "$raiz$(dirname "$execucao")"
cp -r /usr/lib/systemd/system "$raiz/usr/lib/systemd/"
cp "$unidade" "$raiz/etc/systemd/system/"
install -m 0755 "$programa" "$raiz$execucao"

saida=$(systemd-analyze verify --root="$raiz" "$(basename "$unidade")" 2>&1) || falha "verify failed: $saida"
[ -z "$saida" ] || falha "verify reported: $saida"

[ "$(valor Description)" = "Serviço Vandoro Tide Vault" ] || falha "Description"
[ "$(basename "$execucao")" = ServicoVandoroTidevault ] || falha "the program must keep its name"
grep -q '^After=.*firebird3.0.service' "$unidade" || falha "not ordered after the Firebird server"
usuario=$(valor User)
[ -n "$usuario" ] && [ "$usuario" != root ] || falha "no dedicated user"
case "$(valor KillMode)" in mixed | process) ;; *) falha "KillMode must let the service end gbak itself" ;; esac
# The service's own stop: workers 20 s, ticks and the daily report 10 s, and its first steps.
tempo=$(valor TimeoutStopSec)
[ "${tempo%s}" -gt 40 ] 2>/dev/null || falha "TimeoutStopSec must exceed the service's own bound"
grep -q '^RestartPreventExitStatus=.*\b78\b' "$unidade" || falha "a configuration fault must not restart"
echo "verifica-unidade: ok"
