#!/usr/bin/env bash
# Builds the widget-free libraries and their tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in ./build-sanitize and runs those tests.
#   scripts/sanitize-test.sh [--werror]   --werror: a warning in the project's
#                                         own code fails the build (.ci/run)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-sanitize"
WERROR=OFF
if [ "${1:-}" = "--werror" ]; then WERROR=ON; fi
# Configured every time so tests added since the last run are known.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=ON -DTESSALY_WERROR="$WERROR" \
  "${LAUNCHER[@]}" >/dev/null
TARGETS=$(cd "$ROOT/tests" && ls core/tst_*.cpp storage/tst_*.cpp templates/tst_*.cpp jobs/tst_*.cpp \
  | sed -E 's#^([a-z]+)/tst_([a-z0-9_]+)\.cpp$#tst_\1_\2#')
cmake --build "$BUILD" --parallel "$(nproc 2>/dev/null || echo 2)" --target tessaly-sitedouble $TARGETS
source "$ROOT/scripts/env.sh"
export QT_QPA_PLATFORM=offscreen
# Memory errors and undefined behaviour end the test; leaks of the toolkit's
# own singletons are not this check's business.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$BUILD"
ctest --output-on-failure --parallel 2 -R '^(core|storage|templates|jobs)_'
