#!/usr/bin/env bash
# Configures and builds the player, the tool, the tests and the benchmarks into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
EXTRA=()
if [ "${CI:-}" = true ]; then EXTRA+=(-DLUDORA_WERROR=ON); fi  # CI holds warnings as errors
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${EXTRA[@]}" ${LUDORA_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
