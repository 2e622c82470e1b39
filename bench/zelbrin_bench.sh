#!/bin/bash
# zelbrin against GNU split and cat: splits a 1 GiB file into parts of one
# size and joins them back, and does the same with `split -b SIZE` and `cat`,
# on the same file with the same part size. Reports the median wall time of
# several runs of each, their ratio, and zelbrin's peak memory against its
# block size B plus 4 MiB.
#
# Usage: bench/zelbrin_bench.sh [ZELBRIN]
#   ZELBRIN   the zelbrin to measure (default: build/bin/zelbrin); use an
#             optimised build, not a sanitizer build
#   RUNS      runs of each command (default 5)
#   SIZE_MB   size of the test file in MiB (default 1024)
#   TMPDIR    where the file and the parts go (needs about 3 times SIZE_MB)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zelbrin=$(realpath "${1:-$here/../build/bin/zelbrin}")
runs=${RUNS:-5}
size_mb=${SIZE_MB:-1024}
[ -x "$zelbrin" ] || { echo "no zelbrin at $zelbrin" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelbrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "zelbrin: $zelbrin"
echo "file:    ${size_mb} MiB in $work, $runs runs each, median wall time"
head -c $((size_mb * 1024 * 1024)) /dev/urandom > source
cat source > /dev/null  # warm: every command reads it from the page cache

# Runs "$@" once; prints "SECONDS PEAK_KIB".
measure() {
  sync
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o rss.txt "$@" > /dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(cat rss.txt)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One row: label, block size, then the zelbrin command and the coreutils
# command, each run $runs times, each run after its own reset command.
row() {
  local label=$1 block=$2 ours=$3 theirs=$4 ours_reset=$5 theirs_reset=$6
  local ours_times=() theirs_times=() peak=0
  for ((i = 0; i < 2 * runs; ++i)); do
    # Alternately zelbrin first and coreutils first, so neither always
    # runs right after the other's files were written or removed.
    if (( (i + i / 2) % 2 == 0 )); then
      eval "$ours_reset"
      read -r t m < <(measure bash -c "$ours")
      ours_times+=("$t")
      (( m > peak )) && peak=$m
    else
      eval "$theirs_reset"
      read -r t m < <(measure bash -c "$theirs")
      theirs_times+=("$t")
    fi
  done
  local a b
  a=$(printf '%s\n' "${ours_times[@]}" | median)
  b=$(printf '%s\n' "${theirs_times[@]}" | median)
  local limit=$(( block / 1024 + 4096 ))
  awk -v l="$label" -v a="$a" -v b="$b" -v p="$peak" -v m="$limit" \
    'BEGIN { printf "%-34s %9.3f s %9.3f s %6.2f %9d KiB %9d KiB\n", l, a / 1e6, b / 1e6, a / b, p, m }'
}

printf '\n%-34s %11s %11s %6s %13s %13s\n' "case" "zelbrin" "coreutils" "ratio" "peak memory" "B + 4 MiB"

for case in "727000 50000" "727000 131072" "727000 1048576" "268435456 50000" "268435456 131072" "268435456 1048576"; do
  read -r disk block <<< "$case"
  row "split  -v$disk -b$block" "$block" \
    "'$zelbrin' -n -v$disk -b$block S source ours/SET" \
    "split -b $disk -a 5 source parts/x" \
    'rm -rf ours; mkdir ours' 'rm -rf parts; mkdir parts'
  # The sets to join stay from the last split runs.
  row "join   -b$block (parts of $disk)" "$block" \
    "'$zelbrin' -n -b$block J ours/SET joined.ours" \
    "cat parts/x* > joined.theirs" \
    'rm -f joined.ours' 'rm -f joined.theirs'

  cmp source joined.ours
  cmp source joined.theirs
done
echo
echo "ratio: zelbrin / coreutils (at most 1.0 is the target); every joined file compared equal"
