#!/usr/bin/env bash
# Installs every Debian package the player, its tools and its tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
PKGS=(
  build-essential cmake ninja-build pkg-config ccache git libx11-dev libxtst-dev libxi-dev libxres-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-image-formats-plugins qt6-qpa-plugins libgl-dev qt6-declarative-dev
  qt6-webengine-dev libqt6webenginecore6-bin qt6-webchannel-dev
  libcurl4-openssl-dev zlib1g-dev libxdo-dev libfluidsynth-dev libwmf-dev
  libpulse-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev pulseaudio
  pulseaudio-utils timgm6mb-soundfont sound-theme-freedesktop
  fonts-dejavu-core xvfb xauth x11-utils x11-apps xterm xdotool evilwm qt6-wayland desktop-file-utils
  imagemagick sox ffmpeg poppler-utils python3 python3-aiosmtpd tcl tcl8.6 curl openssl
  libgtest-dev libgmock-dev libbenchmark-dev
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Flash object's player: the open web player's self-hosted build from the npm registry, at
# the version and checksum that third_party/ruffle/package-lock.json pins, without running any
# of its scripts. The build copies it beside the program ("flash-player"); without it the Flash
# object shows that the player is missing.
if ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -qq --no-install-recommends npm
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -f "$ROOT/third_party/ruffle/node_modules/@ruffle-rs/ruffle/ruffle.js" ]; then
  (cd "$ROOT/third_party/ruffle" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
