#!/usr/bin/env bash
# Installs everything the suite needs to build, test and run, from Debian's packages.
# Safe to run again: it says nothing when all is there.
# Usage: scripts/install-deps.sh
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n libcurl4-openssl-dev libdbus-1-dev
  dbus dbus-daemon xvfb xauth openbox x11-utils libx11-dev libxtst-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 xdg-utils
  python3-dbus
  # The printing tests read their PDF files back with pdfinfo and pdftoppm.
  poppler-utils
  # Clang with its libFuzzer and sanitizer runtimes: scripts/fuzz.sh, and the
  # test command builds the fuzz targets with it too.
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
