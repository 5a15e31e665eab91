#!/usr/bin/env bash
# Builds the Qt-free libraries with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# their unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUDORA_CORE_ONLY=ON \
  -DLUDORA_SANITIZE=ON -DLUDORA_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(nproc)"
cd build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$(nproc)" --timeout 600
