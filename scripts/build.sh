#!/usr/bin/env bash
# Configures (once) and builds Tessaly in Release into ./build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  LAUNCHER=()
  # A compiler cache where one is installed: rebuilds of unchanged files are free.
  if command -v ccache >/dev/null 2>&1; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release "${LAUNCHER[@]}" >/dev/null
fi
JOBS="$(nproc 2>/dev/null || echo 2)"
cmake --build "$BUILD" --parallel "$JOBS" "$@"
