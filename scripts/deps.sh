#!/usr/bin/env bash
# The Debian packages that building, running and testing Tessaly need.
# Installs only what is missing, so a second call does nothing.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev
  qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
  qtkeychain-qt6-dev
  libicu-dev libsqlite3-dev
  mdbtools-dev mdbtools
  libqt6svg6
  fonts-noto-cjk
  xvfb xauth
  dbus dbus-x11 gnome-keyring libsecret-tools
  dpkg-dev file desktop-file-utils appstream
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
