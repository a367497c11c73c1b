#!/usr/bin/env bash
# Installs every Debian package the build, the program, the bundled server and the tests need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools
  libqt6svg6 qt6-l10n-tools qt6-translations-l10n
  libgl-dev libxkbcommon-dev
  libcurl4-openssl-dev libpugixml-dev libssl-dev openssl
  libcpp-httplib-dev libsqlite3-dev sqlite3 zlib1g-dev
  libsystemd-dev systemd
  libpq-dev postgresql haproxy
  libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth x11-utils
  dbus dbus-daemon at-spi2-core python3-pyatspi
  fonts-noto-cjk fonts-wqy-microhei
  python3 python3-pil
  curl wrk
  dpkg-dev file desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  # Debian's installer leaves sudo out when it was given a root password.
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: missing packages, and no sudo to install them with; as root run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  # sudo drops the caller's environment: the setting travels on its command line.
  SUDO="sudo DEBIAN_FRONTEND=noninteractive"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
