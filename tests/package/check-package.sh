#!/usr/bin/env bash
# The Debian package, end to end: built once from the build tree, its desktop
# entry and metadata validated, its files and dependencies checked, installed
# into a private dpkg root, and the installed program started there twice -
# by hand (data in the working directory) and the way the desktop entry starts
# it (data in the desktop's data folder). Each time a termination request must
# close the window the ordinary way: state saved, exit code 0.
#   check-package.sh <build dir> <source dir>
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
SRC="$(cd "$2" && pwd)"
APP_ID=jp.example.tessaly
WORK="$(mktemp -d)"
APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ]; then kill -KILL "$APP_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- entry and metadata --------------------------------------------------------
desktop-file-validate "$SRC/packaging/$APP_ID.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$SRC/packaging/$APP_ID.metainfo.xml" || fail "metainfo"

# --- the package ---------------------------------------------------------------
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 \
  || { cat "$WORK/cpack.log"; fail "cpack"; }
DEB="$(ls "$WORK"/out/tessaly_*.deb)"
echo "built $(basename "$DEB") ($(du -k "$DEB" | cut -f1) KiB)"

# Every file the package carries, no more and no fewer.
expected="./usr/bin/tessaly
./usr/libexec/tessaly/tessaly-jetread
./usr/libexec/tessaly/tessaly_web.so
./usr/share/applications/$APP_ID.desktop
./usr/share/doc/tessaly/copyright
./usr/share/icons/hicolor/scalable/apps/$APP_ID.svg
./usr/share/metainfo/$APP_ID.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
  expected+=$'\n'"./usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
done
actual="$(dpkg-deb --contents "$DEB" | awk '$1 !~ /^d/ {print $NF}' | sort)"
if [ "$actual" != "$(sort <<<"$expected")" ]; then
  diff <(sort <<<"$expected") <(echo "$actual") || true
  fail "package contents"
fi

# The linked libraries found by dpkg-shlibdeps, and every dependency a real
# package (installed here, where the program was built and runs).
depends="$(dpkg-deb -f "$DEB" Depends)"
echo "Depends: $depends"
for lib in libc6 libqt6core6 libqt6widgets6 libqt6webenginecore6 libsqlite3-0 libqt6svg6 qt6-qpa-plugins libmdb3; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "no dependency on $lib"
done
IFS=',' read -ra alternatives <<<"$depends"
for dep in "${alternatives[@]}"; do
  name="$(sed -E 's/^ *//; s/[ (].*//; s/:any$//' <<<"$dep")"
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" \
    || fail "dependency $name is not an installed package"
done

# --- installed into a private root ---------------------------------------------
ROOT="$WORK/root"
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
: >"$ROOT/var/lib/dpkg/status"
dpkg --root="$ROOT" --force-depends --force-not-root --force-bad-path -i "$DEB" >"$WORK/dpkg.log" 2>&1 \
  || { cat "$WORK/dpkg.log"; fail "dpkg -i"; }
dpkg --root="$ROOT" -s tessaly | grep -q "^Status: install ok installed" || fail "not installed"
while read -r path; do
  [ -d "$ROOT$path" ] || [ -f "$ROOT$path" ] || fail "listed but missing: $path"
done < <(dpkg --root="$ROOT" -L tessaly)
desktop-file-validate "$ROOT/usr/share/applications/$APP_ID.desktop" || fail "installed entry"

# --- the installed program -------------------------------------------------------
# Starts it in $2 with the arguments after it, waits until its data folder $1
# has a database (the window is up), asks it to end and checks that it saved
# its window state and exited 0.
run_and_close() {
  local data="$1" dir="$2"; shift 2
  (cd "$dir" && exec "$@") >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  for _ in $(seq 1 600); do
    [ -f "$data/Tessaly.db" ] && break
    kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.log"; fail "$* ended at start"; }
    sleep 0.1
  done
  [ -f "$data/Tessaly.db" ] || fail "$* made no database in $data"
  sleep 1
  kill -TERM "$APP_PID"
  local rc=0
  for _ in $(seq 1 300); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "$* did not end on a termination request"
  wait "$APP_PID" || rc=$?
  APP_PID=""
  [ "$rc" -eq 0 ] || { cat "$WORK/app.log"; fail "$* exited with $rc"; }
  grep -aq '^Width=' "$data/setting.ini" || fail "$* did not save its window state"
}

export QT_QPA_PLATFORM=offscreen
# One instance per user: a user name of its own keeps a running Tessaly out.
export USER="tessaly-package-$$"
unset TESSALY_HOME XDG_DATA_HOME

# By hand: the working directory holds the data.
mkdir -p "$WORK/byhand"
HOME="$WORK/home" run_and_close "$WORK/byhand" "$WORK/byhand" "$ROOT/usr/bin/tessaly"

# The desktop entry's command, as a launcher runs it (working directory: home).
exec_line="$(sed -n 's/^Exec=//p' "$ROOT/usr/share/applications/$APP_ID.desktop")"
read -ra command <<<"$exec_line"
[ "${command[0]}" = tessaly ] || fail "the entry starts ${command[0]}"
command[0]="$ROOT/usr/bin/tessaly"
mkdir -p "$WORK/home"
HOME="$WORK/home" run_and_close "$WORK/home/.local/share/Tessaly" "$WORK/home" "${command[@]}"
[ ! -e "$WORK/home/Tessaly.db" ] || fail "the launcher start put its data into the home folder"
# The import finds its reader of .mdb files in libexec: a file that is no
# database is refused in the reader's words.
mkdir -p "$WORK/import"
printf 'no database\n' >"$WORK/import/old.mdb"
rc=0
(cd "$WORK/import" && env -u TESSALY_JETREAD HOME="$WORK/home" "$ROOT/usr/bin/tessaly" --import old.mdb) \
  >"$WORK/import.log" 2>&1 || rc=$?
[ "$rc" -eq 1 ] && grep -q 'Accessのデータベース(.mdb)ではありません' "$WORK/import.log" \
  || { cat "$WORK/import.log"; fail "the installed import did not read the file with its reader ($rc)"; }
echo "package installs; the installed program starts and closes cleanly and finds its .mdb reader"
