#!/usr/bin/env bash
# Builds the Debian package: the programs, modules and files that `cmake --install` lays out,
# built for the prefix /usr in their own folder (build-package/, without tests or benchmarks, and
# without looking for the player's files in that folder once installed),
# packed by CPack with the dependencies that dpkg-shlibdeps finds. Prints the package's path.
# Install it with: apt install ./build-package/ludora_*.deb
#
# --check: then installs it with apt, plays the demo with the installed tool and player from a
# folder of its own (packed there, offscreen, driven to its last page and closed), and removes
# the package with apt again. As root (or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${PACKAGE_BUILD_DIR:-build-package}
EXTRA=()
if [ "${CI:-}" = true ]; then EXTRA+=(-DLUDORA_WERROR=ON); fi  # as build.sh: ccache gives back its objects
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DLUDORA_TESTS=OFF -DLUDORA_BENCH=OFF -DLUDORA_FIND_FILES_IN_BUILD=OFF "${EXTRA[@]}" ${LUDORA_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
rm -f "$BUILD_DIR"/ludora_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD_DIR"/ludora_*.deb)
echo "$DEB"
[ "${1:-}" = --check ] || exit 0

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
if dpkg-query -W -f='${Status}' ludora 2>/dev/null | grep -q "install ok installed"; then
  echo "ludora is installed already: the check would remove it" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -qq "./$DEB" >/dev/null
trap '$SUDO apt-get remove -y -qq ludora >/dev/null' EXIT
for f in /usr/bin/ludora /usr/bin/DEZada5 /usr/bin/ludora-tool /usr/share/applications/ludora.desktop \
         /usr/share/man/man1/ludora.1 /usr/include/ludora/ludora_plugin.h; do
  [ -e "$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
ls /usr/lib/*/ludora/modules/libludora_media.so >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"; $SUDO apt-get remove -y -qq ludora >/dev/null' EXIT
ludora-tool pack examples/demo "$WORK/demo" --player /usr/bin/ludora
printf 'page 2\nrender %s/page.png\nquit\n' "$WORK" > "$WORK/drive"
(cd "$WORK" && QT_QPA_PLATFORM=offscreen LUDORA_DIALOG_ANSWERS= LUDORA_DRIVE="$WORK/drive" \
  LUDORA_REGISTRY="$WORK/registry" timeout 60 ./demo 2> "$WORK/err.txt") || { cat "$WORK/err.txt" >&2; exit 1; }
[ -s "$WORK/page.png" ] || { echo "the installed player rendered nothing" >&2; cat "$WORK/err.txt" >&2; exit 1; }
if grep -q 'need the "ludora" package' "$WORK/err.txt"; then cat "$WORK/err.txt" >&2; exit 1; fi
echo "installed, played the demo and removed: $DEB"
