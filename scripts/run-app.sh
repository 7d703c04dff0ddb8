#!/usr/bin/env bash
# Starts the desktop app; with no display, serves the browser-mode page on loopback instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available (DISPLAY and WAYLAND_DISPLAY are unset), so the desktop window cannot open."
  echo "Serving the browser-mode page instead (the journal is kept in the browser's local storage):"
  echo "  open http://127.0.0.1:4173/ in a browser; Ctrl+C stops it."
  exec npx vite preview --host 127.0.0.1 --port 4173 --strictPort
fi
exec build/host/tarnvale "$@"
