#!/usr/bin/env bash
# Installs every package the program, its tests and its benchmarks need (Debian 12). Safe to run again.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  libzint-dev libzxing-dev libsqlite3-dev libpugixml-dev libzip-dev
  libpq-dev postgresql
  libgtest-dev libbenchmark-dev
  fonts-liberation2 fonts-wine
  xvfb xauth xdotool imagemagick
  at-spi2-core dbus-x11 gir1.2-atspi-2.0 python3-gi
  libcups2-dev
  cups cups-bsd cups-common cups-filters ghostscript printer-driver-cups-pdf poppler-utils
  python3 python3-openpyxl python3-docx
  libreoffice-calc-nogui libreoffice-writer-nogui
  dpkg-dev fakeroot file lintian desktop-file-utils
  alsa-utils
  clang libclang-rt-dev clang-format
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
