#!/usr/bin/env bash
# Runs every fuzz target long: 10 million inputs each (RUNS=... to change),
# all targets at once, one process each. Builds the fuzz targets first.
#
#   fuzz/run_long.sh                      build in build-fuzz, work in build-fuzz/fuzz-long
#   RUNS=100000 fuzz/run_long.sh          a shorter round
#   BUILD_DIR=/tmp/bf fuzz/run_long.sh    another build directory
#
# Each target's log, the inputs it found and any crashing input
# (crash-*, timeout-*, leak-*, oom-*) stay in WORK/<target>/. The script
# ends with status 0 only when every target ran all its inputs without a
# finding.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-10000000}
build=${BUILD_DIR:-build-fuzz}
work=${WORK_DIR:-$build/fuzz-long}

if ! command -v clang++ >/dev/null; then
  echo "run_long.sh: clang++ is missing (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTRAKKEL_FUZZ=ON -DTRAKKEL_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_targets

targets=()
for source in fuzz/*_fuzzer.cc; do
  targets+=("$(basename "$source" .cc)")
done

echo "$(date '+%F %T') fuzzing ${#targets[@]} targets, $runs runs each; logs in $work/"
pids=()
for target in "${targets[@]}"; do
  dir="$work/$target"
  mkdir -p "$dir/found"
  "$build/bin/$target" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/found" "fuzz/corpus/$target" >"$dir/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$(date '+%F %T') $target: $(grep -E '^Done [0-9]+ runs' "$work/$target/log" | tail -1)"
  else
    echo "$(date '+%F %T') $target: FINDING, see $work/$target/log" >&2
    failed=1
  fi
done
exit $failed
