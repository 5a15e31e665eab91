#!/usr/bin/env bash
# Installs what is needed, builds, packs the demo publication and plays it.
#
# The "Internet" page loads a text from http://127.0.0.1:8000/ and sends mail through
# 127.0.0.1:2525: scripts/demo_servers.py serves both on this machine for as long as the demo
# plays (LUDORA_DEMO_SERVERS=0 leaves them out); the mail it receives stays in build/demo-mail/.
#
# Without a display (no DISPLAY nor WAYLAND_DISPLAY, and no QT_QPA_PLATFORM chosen), the demo
# tours its pages under xvfb-run, leaves a picture of each in build/demo-shots/ (or
# $LUDORA_DEMO_SHOTS) and ends; without xvfb-run it says so and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BIN=${BUILD_DIR:-build}/bin
"$BIN/ludora-tool" pack examples/demo "$BIN/demo" --player "$BIN/ludora"

# The local servers and the player, stopped whatever way the demo ends.
servers="" player=""
work=$(mktemp -d "${TMPDIR:-/tmp}/ludora-demo.XXXXXX")
stop_servers() {
  if [ -n "$player" ] && kill -0 "$player" 2>/dev/null; then
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
  fi
  if [ -n "$servers" ] && kill -0 "$servers" 2>/dev/null; then
    kill "$servers" 2>/dev/null || true
    wait "$servers" 2>/dev/null || true
  fi
  servers=""
  rm -rf "$work"
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
if [ "${LUDORA_DEMO_SERVERS:-1}" != 0 ] && command -v python3 >/dev/null; then
  mail=$(realpath -m "${BUILD_DIR:-build}/demo-mail")
  mkdir -p "$work/web" "$mail"
  python3 scripts/demo_servers.py --dir "$work/web" --mail "$mail" &
  servers=$!
  # Ready when both ports answer (at most 5 s); a port already taken is only reported.
  for _ in $(seq 50); do
    kill -0 "$servers" 2>/dev/null || break
    if (exec 3<>/dev/tcp/127.0.0.1/8000) 2>/dev/null && (exec 3<>/dev/tcp/127.0.0.1/2525) 2>/dev/null; then break; fi
    sleep 0.1
  done
  kill -0 "$servers" 2>/dev/null ||
    echo "play-demo: the local web and mail servers did not start (ports 8000 and 2525 taken?); the Internet page will report errors" >&2
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "play-demo: the demo needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  if ! command -v xvfb-run >/dev/null; then
    echo "play-demo: xvfb-run is not installed either: nothing to show. Run it in a desktop session," >&2
    echo "play-demo: or install xvfb (apt-get install xvfb) to get pictures of its pages." >&2
    exit 1
  fi
  shots=$(realpath -m "${LUDORA_DEMO_SHOTS:-${BUILD_DIR:-build}/demo-shots}")
  mkdir -p "$shots"
  echo "play-demo: touring its pages on a virtual screen (xvfb-run); pictures go to $shots/" >&2
  drive=$work/tour.txt
  : >"$drive"
  n=0
  while IFS= read -r page; do
    n=$((n + 1))
    printf 'page %s\nwait 1500\nrender %s/%02d.png\n' "$page" "$shots" "$n" >>"$drive"
  done < <(sed -n 's/^NEWPAGE=//p' examples/demo/RUNTIME.SRC | tr -d '\r')
  echo quit >>"$drive"
  [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  LUDORA_DRIVE=${LUDORA_DRIVE:-$drive} timeout 300 xvfb-run -a -s '-screen 0 1280x1024x24' "$BIN/demo" "$@" &
  player=$!
  status=0
  wait "$player" || status=$?
  player=""
  echo "play-demo: done (status $status); pictures of the pages: $shots/ (01.png is the first page)" >&2
  exit "$status"
fi

# Not exec: the servers are stopped when the player ends (a signal to this script ends both).
"$BIN/demo" "$@" &
player=$!
status=0
wait "$player" || status=$?
player=""
exit "$status"
