#!/usr/bin/env bash
# Runs a command with a private, unlocked Secret Service keyring on the
# current (private) session bus, then ends the keyring and removes its folder.
#   dbus-run-session -- scripts/with-test-keyring.sh <command> [arguments]
# Start the session bus with XDG_DATA_HOME already pointing at a fresh folder
# (./test does), so that a keyring the bus starts on demand uses it too.
set -uo pipefail
KEYRING_HOME="${XDG_DATA_HOME:-}"
if [ -z "$KEYRING_HOME" ] || [ -d "$KEYRING_HOME/keyrings" ]; then
  KEYRING_HOME="$(mktemp -d)"
  export XDG_DATA_HOME="$KEYRING_HOME"
fi
printf 'tessaly-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
KEYRING_PID=$!
# Wait until this daemon owns the secrets service: a client asking earlier
# would have the bus start a second daemon without the unlocked keyring,
# which then prompts for a password nobody can type.
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
done
# Then until the default collection takes a secret.
for _ in $(seq 1 100); do
  if printf 'x' | secret-tool store --label=probe service tessaly-probe user probe >/dev/null 2>&1; then
    secret-tool clear service tessaly-probe user probe >/dev/null 2>&1
    break
  fi
  sleep 0.1
done
"$@"
rc=$?
kill "$KEYRING_PID" 2>/dev/null
wait "$KEYRING_PID" 2>/dev/null
rm -rf "$KEYRING_HOME"
exit "$rc"
