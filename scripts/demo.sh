#!/usr/bin/env bash
# Starts the site double with the demo accounts and Tessaly against it.
#   scripts/demo.sh <data home> [tessaly arguments]
# TESSALY_DEMO_UPDATE=newer (or other switches of tools/sitedouble/UpdateFolder.h,
# comma separated) makes the double's update folder announce a newer version.
# TESSALY_DEMO_NOTIFY=1 switches the background refresh on, has a seller write
# a new message, and lets the first refresh come 15 seconds after the start:
# its desktop notice shows within a minute.
# The demo keeps its own data folder, <data home>/demo: its setting.ini points
# every site address at the double, and Tessaly logs in with the two demo
# accounts at start and downloads their won auctions. The double stops when
# Tessaly ends.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TESSALY_BUILD_DIR:-$ROOT/build}"
source "$ROOT/scripts/env.sh"
HOME_DIR="${1:?usage: demo.sh <data home>}"
shift || true

DEMO="$HOME_DIR/demo"
mkdir -p "$DEMO"
DOUBLE="$BUILD/tools/sitedouble/tessaly-sitedouble"
FIXTURE="$BUILD/tools/sitedouble/demo-fixture.json"
for f in "$DOUBLE" "$BUILD/tessaly" "$FIXTURE"; do
  [ -e "$f" ] || { echo "missing: $f (build first: scripts/build.sh)" >&2; exit 2; }
done

READY_FILE="$(mktemp)"
UPDATE_ARGS=()
if [ -n "${TESSALY_DEMO_UPDATE:-}" ]; then UPDATE_ARGS=(--update "$TESSALY_DEMO_UPDATE"); fi
DOUBLE_PID=""
cleanup() {
  [ -n "$DOUBLE_PID" ] && kill "$DOUBLE_PID" 2>/dev/null || true
  [ -n "$DOUBLE_PID" ] && wait "$DOUBLE_PID" 2>/dev/null || true
  rm -f "$READY_FILE"
}
trap cleanup EXIT INT TERM

# Starts the double on the given port (0: any free one) and sets PORT once it
# is ready; PORT stays empty when it could not start there.
start_double() {
  : >"$READY_FILE"
  "$DOUBLE" --port "$1" --fixture "$FIXTURE" "${UPDATE_ARGS[@]}" >"$READY_FILE" 2>"$DEMO/sitedouble.log" &
  DOUBLE_PID=$!
  PORT=""
  for _ in $(seq 1 100); do
    PORT="$(sed -n 's/^READY \([0-9][0-9]*\).*/\1/p' "$READY_FILE" | head -n 1)"
    [ -n "$PORT" ] && return 0
    kill -0 "$DOUBLE_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$DOUBLE_PID" 2>/dev/null || true
  wait "$DOUBLE_PID" 2>/dev/null || true
  DOUBLE_PID=""
  return 0
}

# The port of the last demo run first: the auction addresses stored then
# point at it, so that the browser window still finds their pages.
PORT=""
if [ -s "$DEMO/port" ]; then start_double "$(head -c 5 "$DEMO/port" | tr -cd 0-9)"; fi
[ -n "$PORT" ] || start_double 0
if [ -z "$PORT" ]; then
  echo "the site double did not start (see $DEMO/sitedouble.log)" >&2
  exit 1
fi
echo "$PORT" >"$DEMO/port"
BASE="http://127.0.0.1:$PORT"

# Sets one key of setting.ini (CP932, CR LF), keeping every other line.
ini_set() {
  local file="$1" section="$2" key="$3" value="$4" tmp
  tmp="$(mktemp)"
  [ -f "$file" ] || : >"$file"
  LC_ALL=C awk -v sec="$section" -v key="$key" -v val="$value" '
    function flush() { if (insec && !done) { print key "=" val "\r"; done = 1 } }
    {
      line = $0; sub(/\r$/, "", line)
      if (line ~ /^[ \t]*\[.*\][ \t]*$/) {
        flush()
        name = line; gsub(/^[ \t]*\[|\][ \t]*$/, "", name)
        insec = (tolower(name) == tolower(sec))
        seen = seen || insec
        print line "\r"; next
      }
      if (insec && !done) {
        k = line; sub(/=.*/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", k)
        if (tolower(k) == tolower(key) && index(line, "=") > 0) { print key "=" val "\r"; done = 1; next }
      }
      if (line != "" || !insec) print line "\r"; else { flush(); print "\r" }
    }
    END {
      flush()
      if (!seen) { print "[" sec "]\r"; print key "=" val "\r" }
    }' "$file" >"$tmp"
  mv "$tmp" "$file"
}

INI="$DEMO/setting.ini"
for key in LoginSecureUrl LoginPlainUrl ClosedUserUrl UserUrl ItemUrl EditHostPrefix ApiUrl UpdateUrl; do
  ini_set "$INI" Site "$key" "$BASE"
done
ini_set "$INI" Site PortalTopUrl "$BASE/"
ini_set "$INI" Site EditHostSuffix ""
ini_set "$INI" Setting LoginAutoLogin 1
ini_set "$INI" Setting LoginRegistBidDownloadNow 1
ini_set "$INI" Setting LoginRegistBidDownloadNowLimit -1

if [ "${TESSALY_DEMO_NOTIFY:-}" = "1" ]; then
  ini_set "$INI" Setting AutoRefresh 1
  ini_set "$INI" Setting AutoRefreshNotify 1
  # The seller of demo_buyer's newest deal writes one message more than at the
  # last such demo run (the double starts afresh each run, so the messages of
  # earlier runs are written again first), posted to the double's control
  # address (plain HTTP through bash's /dev/tcp).
  RUNS="$(( $(head -c 5 "$DEMO/notify-runs" 2>/dev/null | tr -cd 0-9 || true) + 1 ))"
  echo "$RUNS" >"$DEMO/notify-runs"
  BODY='{"aid":"b1098765432","writer":"kimono_asakusa","subject":"その他","text":"本日発送いたしました。\nお問い合わせ番号：1234-5678-9012"}'
  LEN="$(printf '%s' "$BODY" | wc -c)"
  for _ in $(seq 1 "$RUNS"); do
    exec 3<>"/dev/tcp/127.0.0.1/$PORT" || break
    printf 'POST /__double/navi HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %s\r\nConnection: close\r\n\r\n%s' \
      "$LEN" "$BODY" >&3
    cat <&3 >/dev/null || true
    exec 3<&-
  done
  export TESSALY_DEMO_NOTIFY=1
fi

# The demo accounts (the first is the main login) and their made-up passwords.
# Tessaly registers them at its first demo start and keeps the passwords for
# the run only: the user's keyring is never touched.
export TESSALY_DEMO=1
export TESSALY_DEMO_ACCOUNTS="demo_buyer,demo_collector"
export TESSALY_DEMO_PASSWORDS='{"demo_buyer":"demo-pass-1","demo_collector":"demo-pass-2"}'

echo "site double at $BASE; demo data in $DEMO"
cd "$DEMO"
set +e
"$BUILD/tessaly" "$@" &
APP_PID=$!
# A termination request reaches Tessaly, which saves its state and ends.
trap 'kill -TERM "$APP_PID" 2>/dev/null' TERM INT
while true; do
  wait "$APP_PID"
  rc=$?
  kill -0 "$APP_PID" 2>/dev/null || break
done
exit "$rc"
