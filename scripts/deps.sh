#!/usr/bin/env bash
# The Debian packages that building, running and testing Tessaly need
# (Debian 12 and 13). Installs only what is missing, so a second call does
# nothing.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config python3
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
  # the fuzz build (its runtime follows below, by clang's version)
  clang
  # bench_startup talks to the X server itself
  libx11-dev
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

install() {
  local missing=()
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -gt 0 ] || return 0
  local cmd=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
  elif command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them as root, then run this again:" >&2
    echo "  su -c 'apt-get update && ${cmd[*]}'" >&2
    exit 1
  fi
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
}

install "${PACKAGES[@]}"

# The sanitizer and libFuzzer runtimes of the clang that is installed: their
# package is named after its major version (14 on Debian 12, 19 on Debian 13).
CLANG_MAJOR="$(clang -dumpversion | cut -d. -f1)"
install "libclang-rt-${CLANG_MAJOR}-dev"
