#!/usr/bin/env bash
# Configures (once) and builds Tessaly in Release into ./build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
JOBS="$(nproc 2>/dev/null || echo 2)"
cmake --build "$BUILD" --parallel "$JOBS" "$@"
