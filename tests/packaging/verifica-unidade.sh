#!/usr/bin/env bash
# Checks the systemd unit with systemd-analyze verify, in a root folder of its
# own (no running systemd needed): the system's unit files, the unit, and the
# program at the unit's ExecStart path. Any word from verify (a warning is
# only a line of output) fails the check, and so do the unit's promises the
# service depends on: its sandbox scores an exposure of at most 2.5 in
# systemd-analyze security, and keeps what the service needs.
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

# The sandbox. systemd-analyze counts exposure in tenths: 25 is 2.5.
seguranca=$(systemd-analyze security --offline=true --threshold=25 "$unidade" 2>&1) ||
  falha "exposure above 2.5: $(printf '%s\n' "$seguranca" | tail -n 1)"
# What the service needs of it:
#   the Firebird server's process (another user's) visible in /proc;
case "$(valor ProtectProc)" in "" | default) ;; *) falha "ProtectProc hides the Firebird server's process" ;; esac
#   TCP over IPv4 and IPv6 and local sockets;
familias=$(valor RestrictAddressFamilies)
for familia in AF_INET AF_INET6 AF_UNIX; do
  case " $familias " in *" $familia "*) ;; *) falha "RestrictAddressFamilies lacks $familia" ;; esac
done
#   the set-group bit on its folders, given to the server's group, whose
#   member it is;
case "$(valor RestrictSUIDSGID)" in "" | no | false | 0) ;; *) falha "RestrictSUIDSGID refuses the set-group bit" ;; esac
case "$(valor PrivateUsers)" in "" | no | false | 0) ;; *) falha "PrivateUsers hides the server's group" ;; esac
grep -q '^SupplementaryGroups=.*\bfirebird\b' "$unidade" || falha "not in the Firebird server's group"
grep -q '^SystemCallFilter=@chown' "$unidade" || falha "the system-call filter must keep chown"
#   the network.
case "$(valor PrivateNetwork)" in "" | no | false | 0) ;; *) falha "PrivateNetwork cuts the cloud and SMTP off" ;; esac
echo "verifica-unidade: ok"
