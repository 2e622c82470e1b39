#!/bin/bash
# zelbrin against GNU split and cat: splits a file into parts of one size and
# joins them back, and does the same with `split -b SIZE` and `cat`, on the
# same file with the same part size. Reports the median wall and processor
# times (user + system, in the 10 ms steps GNU time gives) of several runs
# of each, their ratios, and zelbrin's peak memory against its block size B
# plus 4 MiB. Rows without a block size run zelbrin with its default
# options, as most users do (B = 50000). In the compare mode each of those
# cases has a third row that joins zelbrin's parts with both programs, cat
# given the members in set order.
#
# Usage: bench/zelbrin_bench.sh [ZELBRIN [compare|parts|size]]
#   ZELBRIN   the zelbrin to measure (default: build/bin/zelbrin); use an
#             optimised build, not a sanitizer build
#   compare   (the default) the cases below on files of SIZES_MB
#   parts     how the times grow with the number of parts: one file of
#             SCALE_MB MiB (default 256) cut into PARTS parts (default
#             "100 1000 4000 16000 32767"), default options
#   size      how they grow with the file size: files of SCALE_SIZES_MB MiB
#             (default "1 16 256 1024 4096") in parts of 727000, default
#             options
#   RUNS      runs of each command (default 5)
#   SIZES_MB  sizes of the test file in MiB, one table each (default "1024 64")
#   CASES     "PART_SIZE BLOCK_SIZE" pairs, separated by commas; a block size
#             of - means the default (default: the part sizes 727000 and
#             1457664 with the default block, then 727000 and 268435456 with
#             -b50000, -b131072 and -b1048576)
#   TMPDIR    where the file and the parts go (needs about 3 times the size)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zelbrin=$(realpath "${1:-$here/../build/bin/zelbrin}")
mode=${2:-compare}
runs=${RUNS:-5}
sizes_mb=${SIZES_MB:-1024 64}
cases=${CASES:-727000 -,1457664 -,727000 50000,727000 131072,727000 1048576,268435456 50000,268435456 131072,268435456 1048576}
default_block=50000
[ -x "$zelbrin" ] || { echo "no zelbrin at $zelbrin" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelbrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), Linux $(uname -r)"
echo "zelbrin: $zelbrin"
echo "files:   in $work ($(stat -f -c %T "$work")), $runs runs of each command, medians"
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) at the start"

# Runs "$@" once; prints "WALL_MICROSECONDS CPU_MICROSECONDS PEAK_KIB", the
# processor time being user plus system time, which a busy machine disturbs
# less than the wall time.
measure() {
  sync
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%e %U %S %M' -o usage.txt "$@" > /dev/null
  end=$(date +%s%N)
  awk -v wall=$(( (end - start) / 1000 )) '{ printf "%d %d %d\n", wall, ($2 + $3) * 1e6, $4 }' usage.txt
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One row: label, block size, then the zelbrin command and the coreutils
# command, each run $runs times, each run after its own reset command, then
# the count and unit of an optional column of zelbrin's wall time per unit.
row() {
  local label=$1 block=$2 ours=$3 theirs=$4 ours_reset=$5 theirs_reset=$6
  local ours_wall=() theirs_wall=() ours_cpu=() theirs_cpu=() peak=0 t c m
  for ((i = 0; i < 2 * runs; ++i)); do
    # Alternately zelbrin first and coreutils first, so neither always
    # runs right after the other's files were written or removed.
    if (( (i + i / 2) % 2 == 0 )); then
      eval "$ours_reset"
      read -r t c m < <(measure bash -c "$ours")
      ours_wall+=("$t") ours_cpu+=("$c")
      (( m > peak )) && peak=$m
    else
      eval "$theirs_reset"
      read -r t c m < <(measure bash -c "$theirs")
      theirs_wall+=("$t") theirs_cpu+=("$c")
    fi
  done
  local a b x y
  a=$(printf '%s\n' "${ours_wall[@]}" | median)
  b=$(printf '%s\n' "${theirs_wall[@]}" | median)
  x=$(printf '%s\n' "${ours_cpu[@]}" | median)
  y=$(printf '%s\n' "${theirs_cpu[@]}" | median)
  local limit=$(( block / 1024 + 4096 ))
  awk -v l="$label" -v a="$a" -v b="$b" -v x="$x" -v y="$y" -v p="$peak" -v m="$limit" \
    -v n="${7:-0}" -v u="${8:-}" \
    'BEGIN { printf "%-36s %7.3f s %7.3f s %5.2f  %7.3f s %7.3f s %5.2f %6d KiB %6d KiB",
                    l, a / 1e6, b / 1e6, a / b, x / 1e6, y / 1e6, (y > 0 ? x / y : 0), p, m
             if (n > 0) printf " %8.3f ms/%s", a / 1e3 / n, u
             printf "\n" }'
}

header() {
  printf '\n%s\n%-36s %9s %9s %5s  %9s %9s %5s %10s %10s %s\n' "$1" "case" "wall: ours" "coreutils" \
    "ratio" "cpu: ours" "coreutils" "ratio" "peak" "B + 4 MiB" "${2:-}"
}

# A source of $1 MiB, read once so every command reads it from the page cache.
make_source() {
  rm -rf source ours parts joined.*
  head -c $(($1 * 1024 * 1024)) /dev/urandom > source
  cat source > /dev/null
}

# The name of member $2 (0 for the first part) of the set with base name $1.
member_name() {
  if (( $2 == 0 )); then echo "$1.ZLB"
  elif (( $2 < 10 )); then echo "$1.Z0$2"
  elif (( $2 < 100 )); then echo "$1.Z$2"
  else echo "$1.$2"
  fi
}

# Writes to members.txt the names of the parts of ours/SET in set order,
# all of them up to the first missing one.
list_members() {
  local i=0 name
  : > members.txt
  while name=$(member_name ours/SET $i) && [ -f "$name" ]; do
    echo "$name" >> members.txt
    i=$((i + 1))
  done
  [ "$i" -gt 0 ] || { echo "no parts in ours/" >&2; exit 1; }
}

# The split and the join rows of one case: part size, block size (- for the
# default), then the count and unit of an optional column per unit. With
# lean=1 the files not in use leave the page cache, so that a file of
# several GiB, its two sets and a joined file fit in memory at once: the
# source after the splits, the other program's joined file before each
# join.
lean=0
same_parts=0
split_and_join() {
  local disk=$1 block=$2 option split_label join_label
  if [ "$block" = - ]; then
    option="" block=$default_block
    split_label="split  -v$disk" join_label="join   (parts of $disk)"
  else
    option="-b$block"
    split_label="split  -v$disk -b$block" join_label="join   -b$block (parts of $disk)"
  fi
  row "$split_label" "$block" \
    "'$zelbrin' -n -v$disk $option S source ours/SET" \
    "split -b $disk -a 5 source parts/x" \
    'rm -rf ours; mkdir ours' 'rm -rf parts; mkdir parts' "${3:-0}" "${4:-}"
  # The sets to join stay from the last split runs.
  local reset_ours='rm -f joined.ours' reset_theirs='rm -f joined.theirs'
  if (( lean )); then
    dd if=source iflag=nocache count=0 status=none
    reset_ours='rm -f joined.*' reset_theirs='rm -f joined.*'
  fi
  row "$join_label" "$block" \
    "'$zelbrin' -n $option J ours/SET joined.ours" \
    "cat parts/x* > joined.theirs" \
    "$reset_ours" "$reset_theirs" "${3:-0}" "${4:-}"
  if (( lean )); then
    # Only the last run's file is left: both are made again, one at a time.
    rm -f joined.*
    "$zelbrin" -n $option J ours/SET joined.ours > /dev/null
    cmp source joined.ours
    rm joined.ours
    cat parts/x* > joined.theirs
    cmp source joined.theirs
  else
    cmp source joined.ours
    cmp source joined.theirs
  fi
  if (( same_parts )) && [ -z "$option" ]; then
    # Both join zelbrin's parts: what the join itself costs, apart from how
    # the parts were written.
    list_members
    row "join   (same parts of $disk), cat" "$block" \
      "'$zelbrin' -n J ours/SET joined.ours" \
      'cat $(< members.txt) > joined.theirs' \
      'rm -f joined.ours' 'rm -f joined.theirs' "${3:-0}" "${4:-}"
    cmp source joined.ours
    cmp source joined.theirs
  fi
}

case $mode in
  compare)
    same_parts=1
    for size_mb in $sizes_mb; do
      make_source "$size_mb"
      header "$size_mb MiB"
      IFS=, read -r -a case_list <<< "$cases"
      for case in "${case_list[@]}"; do
        read -r disk block <<< "$case"
        split_and_join "$disk" "$block"
      done
    done
    ;;
  parts)
    scale_mb=${SCALE_MB:-256}
    make_source "$scale_mb"
    header "$scale_mb MiB in N parts, default options" "zelbrin per part"
    for parts in ${PARTS:-100 1000 4000 16000 32767}; do
      bytes=$((scale_mb * 1024 * 1024))
      disk=$(( (bytes + parts - 1) / parts ))
      split_and_join "$disk" - "$(( (bytes + disk - 1) / disk ))" part
    done
    ;;
  size)
    lean=1
    header "files of N MiB in parts of 727000, default options" "zelbrin per MiB"
    for size_mb in ${SCALE_SIZES_MB:-1 16 256 1024 4096}; do
      make_source "$size_mb"
      echo "$size_mb MiB: $(( (size_mb * 1024 * 1024 + 726999) / 727000 )) parts"
      split_and_join 727000 - "$size_mb" MiB
    done
    ;;
  *)
    echo "unknown mode $mode: compare, parts or size" >&2
    exit 2
    ;;
esac
echo
echo "load:    $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo "ratio: zelbrin / coreutils, of the medians; every joined file compared equal"
