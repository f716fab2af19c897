#!/usr/bin/env bash
# The fuzz targets of fuzz/ (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, built by clang in ./build-fuzz).
#
#   scripts/fuzz.sh build             configure (once) and build every target, and
#                                     write the seed corpus from the site double's
#                                     pages (again only when its maker changed)
#   scripts/fuzz.sh run NAME [SECS]   one target on its corpus for SECS seconds (default
#                                     $TESSALY_FUZZ_SECONDS or 3); exit 77 when not built
#   scripts/fuzz.sh long [SECS]       every target for SECS seconds (default 600), then the
#                                     kill-mid-write loop of the ordinary build many times
#
# Corpus of target NAME: build-fuzz/corpus/NAME (grows from run to run), the seeds in
# build-fuzz/seeds/NAME and the fixed findings in fuzz/regressions/NAME. A new finding
# is kept in build-fuzz/findings/NAME/; once fixed, it goes into fuzz/regressions/NAME
# with a case in the ordinary tests.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TESSALY_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"

targets() {
  (cd "$ROOT/fuzz" && ls fuzz_*.cpp | sed -E 's/^fuzz_(.*)\.cpp$/\1/')
}

build() {
  # Configured once: the targets glob their sources, so a new fuzz target is
  # picked up by the build itself.
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    LAUNCHER=()
    if command -v ccache >/dev/null 2>&1; then LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESSALY_FUZZ=ON "${LAUNCHER[@]}" >/dev/null
  fi
  # The seeds are written again only when their maker or the demo fixture changed.
  cmake --build "$BUILD" --parallel "$(nproc 2>/dev/null || echo 2)" --target fuzz_all
}

# Runs one target; prints "fuzz NAME: N runs in S s, no finding".
run() {
  local name="$1" seconds="$2"
  local bin="$BUILD/fuzz/fuzz_$name"
  if [ ! -x "$bin" ]; then
    echo "fuzz_$name is not built (scripts/fuzz.sh build)"
    return 77
  fi
  local corpus="$BUILD/corpus/$name" seeds="$BUILD/seeds/$name" fixed="$ROOT/fuzz/regressions/$name"
  local findings="$BUILD/findings/$name"
  # New inputs go into the first folder, the corpus in the build folder; the
  # fixed findings of the source tree are only read.
  mkdir -p "$corpus" "$seeds" "$findings"
  local dirs=("$corpus" "$seeds")
  [ -d "$fixed" ] && dirs+=("$fixed")
  local log
  log="$(mktemp)"
  local rc=0
  # Leaks of the toolkit's own caches are not findings; everything else is.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${dirs[@]}" >"$log" 2>&1 || rc=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz $name: FINDING after ${runs:-?} runs (kept in $findings)"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "fuzz $name: ${runs:-0} runs in ${seconds} s, no finding"
}

case "${1:-}" in
  build)
    build
    ;;
  run)
    name="${2:?usage: fuzz.sh run NAME [SECS]}"
    run "$name" "${3:-${TESSALY_FUZZ_SECONDS:-3}}"
    ;;
  long)
    seconds="${2:-600}"
    build
    failed=0
    for t in $(targets); do run "$t" "$seconds" || failed=1; done
    # The crash loop of the ordinary build, many rounds.
    if [ -x "$ROOT/build/tests/tst_jobs_killmidwrite" ]; then
      (cd "$ROOT/build" && source "$ROOT/scripts/env.sh" && QT_QPA_PLATFORM=offscreen \
        TESSALY_KILL_ROUNDS="${TESSALY_KILL_ROUNDS:-400}" ./tests/tst_jobs_killmidwrite) || failed=1
    fi
    exit "$failed"
    ;;
  *)
    sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
