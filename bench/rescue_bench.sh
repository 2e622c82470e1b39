#!/usr/bin/env bash
# trakkel-rescue against trakkel R on a good disk: the same virtual diskette
# read into a raw image by both, on one filesystem:
#   trakkel R A: out                  (out.RAW)
#   trakkel-rescue -n A: out.img      (out.img and its map out.img.map)
# Before every run the run's own outputs are removed, so each reads a new
# disk into new files, as a user does.
#
# One measurement is a loop of LOOPS runs (process start included); each is
# taken RUNS times, the cases interleaved, and the medians of the wall time
# are compared. The rescue's target: at most 1.05 times trakkel R's.
#
# Usage: bench/rescue_bench.sh [BUILD_DIR]
#   BUILD_DIR  a build of the programs; without it a Release build is made
#              in build-bench/. Use no sanitizer build.
#   RUNS       measurements of each case (default 7)
#   LOOPS      runs of the command in one measurement (default 50)
#   TMPDIR     where the disk and the outputs go (a few MB)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-7}
loops=${LOOPS:-50}

. "$here/bench_build.sh"
trakkel=$build/bin/trakkel
rescue=$build/bin/trakkel-rescue
for program in "$trakkel" "$rescue"; do
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/rescue-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "machine:  $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "programs: $build/bin"
echo "files:    $work ($(df -T . | awk 'NR == 2 { print $2 }')), median of $runs measurements of $loops runs each"

head -c 1474560 /dev/urandom > disk.img
export TRAKKEL_DRIVE_A=$work/disk.img

labels=(
  "trakkel R A:"
  "trakkel-rescue -n A:"
)
commands=(
  "rm -f out.RAW; '$trakkel' R A: out < /dev/null > /dev/null"
  "rm -f out.img out.img.map; '$rescue' -n A: out.img > /dev/null"
)

# Each command once: warms the page cache and checks what it wrote.
for command in "${commands[@]}"; do sh -c "$command"; done
cmp out.RAW disk.img
cmp out.img disk.img
grep -q '^0x00000000  0x00168000  +$' out.img.map

# One loop of $loops runs of the command: its wall time in microseconds.
time_loop() {
  local TIMEFORMAT='%3R' times
  times=$({ time sh -c "i=0; while [ \$i -lt $loops ]; do $1; i=\$((i + 1)); done" 2> /dev/null; } 2>&1)
  awk '{ printf "%d\n", $1 * 1e6 }' <<< "$times"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A walls
for ((run = 0; run < runs; ++run)); do
  for i in "${!commands[@]}"; do
    walls[$i]+="$(time_loop "${commands[$i]}") "
  done
done

declare -a med
for i in "${!commands[@]}"; do med[$i]=$(printf '%s\n' ${walls[$i]} | median); done

echo
printf '%-26s %10s %8s\n' "case" "wall/run" "ratio"
for i in "${!commands[@]}"; do
  awk -v l="${labels[$i]}" -v a="${med[$i]}" -v b="${med[0]}" -v loops="$loops" \
      'BEGIN { printf "%-26s %7.3f ms %8.2f\n", l, a / loops / 1000, a / b }'
done
awk -v a="${med[1]}" -v b="${med[0]}" 'BEGIN {
  printf "\ntrakkel-rescue / trakkel R: %.2f (target at most 1.05): %s\n", a / b,
         (a / b <= 1.05) ? "ok" : "OVER TARGET"
}'
