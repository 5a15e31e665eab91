#!/usr/bin/env bash
# Installs what is needed, builds, packs the demo publication and plays it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BIN=${BUILD_DIR:-build}/bin
"$BIN/ludora-tool" pack examples/demo "$BIN/demo" --player "$BIN/ludora"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen  # no screen here: play without showing
fi
exec "$BIN/demo" "$@"
