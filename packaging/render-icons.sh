#!/usr/bin/env bash
# Renders the PNG sizes of the application icon (and the tray's logging-in
# picture) from their SVG sources. Run after changing an SVG; the PNGs are
# committed, so building needs no SVG renderer. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
ICONS="$(cd "$(dirname "${BASH_SOURCE[0]}")/../resources/icons" && pwd)"
APP="$ICONS/hicolor/scalable/apps/jp.example.tessaly.svg"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$ICONS/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$APP" -o "$ICONS/hicolor/${size}x${size}/apps/jp.example.tessaly.png"
done
rsvg-convert -w 64 -h 64 "$ICONS/src/tray-login.svg" -o "$ICONS/tray-login.png"
