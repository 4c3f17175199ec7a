#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are left alone.
set -euo pipefail

# procps: pgrep in scripts/start-firebird.sh; tzdata: tests that name a time
# zone. Neither is in every minimal Debian image. unzip: the tests read the
# archives back with it; zip and pigz: the archive benchmark compares with them.
# systemd: systemd-analyze, with which a test checks the service's unit (no
# running systemd is needed). ninja-build: the build's generator
# (scripts/configura-build.sh). libacl1-dev: the work folder's ACLs are read;
# acl: setfacl, with which the tests give folders ACLs.
PACKAGES=(
  build-essential cmake pkg-config git ca-certificates curl procps tzdata
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  libcurl4-openssl-dev libssl-dev libzip-dev libminizip-dev zlib1g-dev zip unzip pigz
  libpugixml-dev nlohmann-json3-dev libacl1-dev acl
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev python3 python3-aiosmtpd systemd ninja-build
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
