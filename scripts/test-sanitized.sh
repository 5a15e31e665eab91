#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests under them.
#
#   bash scripts/test-sanitized.sh         the Qt-free libraries and their unit tests (build-asan/;
#                                          CI runs this)
#   bash scripts/test-sanitized.sh --all   the whole program: player, tool, modules, every unit test
#                                          and publication case (build-asan-all/; long: about an
#                                          hour and a half on two cores)
#
# Further arguments go to ctest (e.g. --all -R publication). A fault stops the process that met
# it with the sanitizer's report on standard error, so the test fails and ctest shows the report.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
ALL=0
if [ "${1:-}" = --all ]; then
  ALL=1
  shift
fi

if [ $ALL = 0 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUDORA_CORE_ONLY=ON \
    -DLUDORA_SANITIZE=ON -DLUDORA_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$(nproc)"
  cd build-asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
  exit
fi

BUILD_DIR=${BUILD_DIR:-build-asan-all}
# -O1: sanitized code at -O0 is too slow for the players that the tests start.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DCMAKE_C_FLAGS=-O1 \
  -DLUDORA_SANITIZE=ON -DLUDORA_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
cd "$BUILD_DIR"
# new_delete_type_mismatch=0: Qt WebEngine (its Chromium part, inside libQt6WebEngineCore) deletes
# some of its own objects with a sized delete of another size than they were made with; ASan
# cannot leave out one library for this check, so it is off for all. Every other check stays on.
# Leaks: reported, except those of the libraries listed in scripts/lsan.supp (allocations that
# Qt, fontconfig and the graphics stack keep until exit; none of them is ours).
export ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0
export LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 900 "$@"
