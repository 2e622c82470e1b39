#!/usr/bin/env bash
# trakkel and morfex against dd, moving the same bytes between files on one
# filesystem:
#   trakkel R A: OUT      (a virtual diskette into OUT.RAW)  vs dd if=disk.img of=out.raw bs=9216
#   trakkel /m R A: OUT   (the same disk into OUT.BIN)       vs the same dd of the disk
#   morfex rm disk.img    (raw image into a container)       vs dd bs=32768 of the raw image
#   morfex mr disk.bin    (container into a raw image)       vs dd bs=32768 of the container
# dd moves its data in the blocks the program moves it in: trakkel's track
# side (9,216 bytes), morfex's block (32,768 bytes).
#
# A 1.44 MB disk takes about a millisecond, so one measurement is a loop of
# LOOPS runs of the command (process start included, as for every user);
# each measurement is taken RUNS times, the cases interleaved so that a
# busy moment of the machine hits all of them alike, and the median is
# reported, of the wall time and of the processor time (user and system),
# which a busy machine disturbs less. Peak memory is GNU time's maximum
# resident set size of one run.
#
# Usage: bench/dd_bench.sh [BUILD_DIR]
#   BUILD_DIR  a build of the programs (BUILD_DIR/bin/trakkel ...); without
#              it an optimised build is made in build-bench/. Use no
#              sanitizer build.
#   RUNS       measurements of each case (default 7)
#   LOOPS      runs of the command in one measurement (default 50)
#   TMPDIR     where the disk and the outputs go (a few MB)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-7}
loops=${LOOPS:-50}

if ! [ -x /usr/bin/time ]; then
  echo "Installing GNU time (Debian package time) for the peak memory"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get install -y -qq time >/dev/null ||
    { "${as_root[@]}" apt-get update -qq && "${as_root[@]}" apt-get install -y -qq time >/dev/null; }
fi

. "$here/bench_build.sh"
trakkel=$build/bin/trakkel
morfex=$build/bin/morfex
for program in "$trakkel" "$morfex"; do
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/dd-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "machine:  $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "programs: $build/bin"
echo "files:    $work ($(df -T . | awk 'NR == 2 { print $2 }')), median of $runs measurements of $loops runs each"

head -c 1474560 /dev/urandom > disk.img
export TRAKKEL_DRIVE_A=$work/disk.img
"$morfex" rm disk.img disk.bin > /dev/null

# The cases: a label, then the command as one word list for sh -c.
labels=(
  "trakkel R A: (raw)"
  "dd bs=9216 of the disk"
  "trakkel /m R A: (container)"
  "morfex rm"
  "dd bs=32768 of the raw image"
  "morfex mr"
  "dd bs=32768 of the container"
)
commands=(
  "'$trakkel' R A: out < /dev/null > /dev/null"
  "dd if=disk.img of=out.raw bs=9216 status=none"
  "'$trakkel' /m R A: out < /dev/null > /dev/null"
  "'$morfex' rm disk.img out.bin > /dev/null"
  "dd if=disk.img of=out.bin.dd bs=32768 status=none"
  "'$morfex' mr disk.bin out.mr > /dev/null"
  "dd if=disk.bin of=out.mr.dd bs=32768 status=none"
)

# Each command once: warms the page cache and checks what it wrote.
for command in "${commands[@]}"; do sh -c "$command"; done
cmp out.RAW disk.img
cmp out.raw disk.img
cmp out.BIN disk.bin
cmp out.bin disk.bin
cmp out.mr disk.img

# One loop of $loops runs of the command: "WALL_US CPU_US", the wall time
# and the processor time (user and system, all runs together), from the
# shell's own timing to the millisecond.
time_loop() {
  local TIMEFORMAT='%3R %3U %3S' times
  times=$({ time sh -c "i=0; while [ \$i -lt $loops ]; do $1; i=\$((i + 1)); done" 2> /dev/null; } 2>&1)
  awk '{ printf "%d %d\n", $1 * 1e6, ($2 + $3) * 1e6 }' <<< "$times"
}

# Maximum resident set size of one run, KiB.
peak_kib() {
  /usr/bin/time -f '%M' -o rss.txt sh -c "exec $1"
  cat rss.txt
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A walls cpus
for ((run = 0; run < runs; ++run)); do
  for i in "${!commands[@]}"; do
    read -r wall cpu < <(time_loop "${commands[$i]}")
    walls[$i]+="$wall "
    cpus[$i]+="$cpu "
  done
done

declare -a med cpu peak
for i in "${!commands[@]}"; do
  med[$i]=$(printf '%s\n' ${walls[$i]} | median)
  cpu[$i]=$(printf '%s\n' ${cpus[$i]} | median)
  peak[$i]=$(peak_kib "${commands[$i]}")
done

# One row: the case, the dd case it is held against, the program's own
# buffers in bytes (trakkel: two track sides and the verify buffer; morfex:
# its block).
row() {
  local ours=$1 theirs=$2 buffers=$3
  awk -v l="${labels[$ours]}" -v a="${med[$ours]}" -v b="${med[$theirs]}" -v loops="$loops" \
      -v c="${cpu[$ours]}" -v d="${cpu[$theirs]}" \
      -v p="${peak[$ours]}" -v q="${peak[$theirs]}" -v buf="$buffers" 'BEGIN {
    ratio = a / b; beyond = p - buf / 1024
    printf "%-28s %7.3f ms %7.3f ms %5.2f  %7.3f ms %7.3f ms %5.2f  %5d KiB %5d KiB %5d KiB  %s\n",
           l, a / loops / 1000, b / loops / 1000, ratio, c / loops / 1000, d / loops / 1000, c / d,
           p, q, beyond, (ratio <= 1.2 && beyond < 4096) ? "ok" : "OVER TARGET"
  }'
}

echo
printf '%-28s %10s %10s %5s  %10s %10s %5s  %9s %9s %9s\n' "case" "wall/run" "dd" "ratio" \
  "cpu/run" "dd" "ratio" "peak" "dd peak" "- buffers"
row 0 1 $((3 * 9216))
row 2 1 $((3 * 9216))
row 3 4 32768
row 5 6 32768
echo
echo "wall/run, cpu/run: wall time and processor time (user + system) of one run, process"
echo "start included; ratio: the program's over dd's (target: wall ratio at most 1.2);"
echo "peak: maximum resident set size; - buffers: peak less the program's own buffers"
echo "(target under 4096 KiB)"
