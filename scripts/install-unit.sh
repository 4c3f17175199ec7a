#!/usr/bin/env bash
# Installs the service as the systemd unit packaging/VandoroTidevaultService.service
# expects it (run as root, after scripts/build.sh):
#   - the system user tidevault;
#   - /opt/vandoro-tidevault (root-owned) with the program, log/ (the
#     service's), Banco/ and TMP/ (the service's and the Firebird server's
#     group, which the unit gives the service), and VandoroTidevault.ini as a
#     link into /var/lib/vandoro-tidevault, the one place of the INI the
#     service may rewrite;
#   - the settings store /etc/qvx-zavevezodev/registry.json (the service's,
#     mode 0600) with the installation defaults added (values set before are
#     kept);
#   - the unit, reloaded and enabled when systemd runs.
# Configure the installation afterwards with its tidevault-configura (README),
# run as user tidevault; the service stays in its first-run state until the
# INI file exists.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "install-unit: run as root" >&2; exit 1; }
[ -x build/ServicoVandoroTidevault ] && [ -x build/tidevault-configura ] || { echo "install-unit: run scripts/build.sh first" >&2; exit 1; }
getent group firebird >/dev/null || { echo "install-unit: the Firebird server is not installed" >&2; exit 1; }

programa=/opt/vandoro-tidevault
estado=/var/lib/vandoro-tidevault
configuracao=/etc/qvx-zavevezodev

id -u tidevault >/dev/null 2>&1 ||
  useradd --system --home-dir "$estado" --no-create-home --shell /usr/sbin/nologin tidevault
install -d -o root -g root -m 0755 "$programa"
install -o root -g root -m 0755 build/ServicoVandoroTidevault "$programa/ServicoVandoroTidevault"
install -o root -g root -m 0755 build/tidevault-configura "$programa/tidevault-configura"
install -d -o tidevault -g tidevault -m 0750 "$programa/log" "$estado"
install -d -o tidevault -g firebird -m 2770 "$programa/Banco" "$programa/TMP"
ln -sfn "$estado/VandoroTidevault.ini" "$programa/VandoroTidevault.ini"
install -d -o tidevault -g tidevault -m 0700 "$configuracao"
TIDEVAULT_REGISTRY_FILE="$configuracao/registry.json" scripts/setup-settings.sh
chown tidevault:tidevault "$configuracao"/*
chmod 0600 "$configuracao/registry.json"
install -o root -g root -m 0644 packaging/VandoroTidevaultService.service /etc/systemd/system/
if [ -d /run/systemd/system ]; then
  systemctl daemon-reload
  systemctl enable VandoroTidevaultService.service
  echo "install-unit: installed and enabled; start it with: systemctl start VandoroTidevaultService"
else
  echo "install-unit: installed; systemd is not running here, so nothing was enabled"
fi
