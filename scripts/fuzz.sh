#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-fuzz/) and runs each for SECONDS (default 180) on its seed corpus.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. bash scripts/fuzz.sh 600 publication_fuzz
#   bash scripts/fuzz.sh 3600                      a long run: an hour for every target
#
# Targets are the names of tests/fuzz/*_fuzz.cpp (all of them by default). The seeds in
# tests/fuzz/corpus/TARGET/ are only read; what a run finds goes to build-fuzz/corpus/TARGET/ and
# is reused by the next run. An input that crashes a target is kept as
# build-fuzz/artifacts/TARGET-crash-...; the script then ends with status 1 after running the
# others, as it does when a target ran no input at all. Each target's line gives the inputs it
# ran and the coverage it reached (edges "cov", features "ft"). CI runs every target for a few
# seconds, so that one that no longer builds, no longer runs or crashes at once is noticed.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-180}
shift $(( $# > 0 ? 1 : 0 ))
if ! [[ "$SECONDS_EACH" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (bash scripts/setup.sh installs it)" >&2
  exit 2
fi

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do TARGETS+=("$(basename "$f" .cpp)"); done
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DLUDORA_FUZZ=ON -DLUDORA_CORE_ONLY=ON -DLUDORA_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${TARGETS[@]}"

mkdir -p "$BUILD_DIR/artifacts"
failed=()
for t in "${TARGETS[@]}"; do
  seeds=tests/fuzz/corpus/$t
  work=$BUILD_DIR/corpus/$t
  mkdir -p "$work"
  [ -d "$seeds" ] || seeds=""
  echo "== $t: ${SECONDS_EACH} s"
  # -timeout: one input may take at most this long; -rss_limit_mb: nor this much memory.
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$BUILD_DIR/bin/$t" -max_total_time="$SECONDS_EACH" \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$BUILD_DIR/artifacts/$t-" \
      "$work" ${seeds:+"$seeds"} 2>"$BUILD_DIR/$t.log"; then
    tail -n 40 "$BUILD_DIR/$t.log" >&2
    failed+=("$t")
  else
    units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$BUILD_DIR/$t.log")
    cov=$( (grep -oE 'DONE +cov: [0-9]+ ft: [0-9]+' "$BUILD_DIR/$t.log" || true) | tail -n 1 | sed -E 's/DONE +//')
    added=$(sed -n 's/^stat::new_units_added: *//p' "$BUILD_DIR/$t.log")
    if [ -z "$units" ] || [ "$units" -eq 0 ]; then
      tail -n 20 "$BUILD_DIR/$t.log" >&2
      echo "fuzz.sh: $t ran no input" >&2
      failed+=("$t")
    else
      echo "   $units inputs, ${cov:-cov: ?}, ${added:-0} new"
    fi
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]} (inputs in $BUILD_DIR/artifacts/, logs in $BUILD_DIR/*.log)" >&2
  exit 1
fi
echo "fuzz.sh: ${#TARGETS[@]} target(s) ran ${SECONDS_EACH} s each without a failure"
