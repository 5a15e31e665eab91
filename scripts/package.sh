#!/usr/bin/env bash
# Builds the Debian package: the programs, modules and files that `cmake --install` lays out,
# built for the prefix /usr in their own folder (build-package/, without tests or benchmarks),
# packed by CPack with the dependencies that dpkg-shlibdeps finds. Prints the package's path.
# Install it with: apt install ./build-package/ludora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${PACKAGE_BUILD_DIR:-build-package}
# The same build type as build/, so that ccache gives back its objects.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DLUDORA_TESTS=OFF -DLUDORA_BENCH=OFF ${LUDORA_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
rm -f "$BUILD_DIR"/ludora_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$BUILD_DIR"/ludora_*.deb
