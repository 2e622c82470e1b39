#!/usr/bin/env bash
# trakkel-files on a 1 GiB HFS volume of about 10,000 files of mixed sizes
# (bench/files_bench_volume.py makes them; hformat, hmkdir and hcopy put
# them on the volume), against cp of the image on the same file system:
#
#   cp IMAGE copy
#   trakkel-files extract --forks=appledouble -C out IMAGE   goal: at most 1.5 x cp
#   trakkel-files list IMAGE > /dev/null                      goal: at most 0.1 x cp
#   hcopy -m, one file at a time (hfsutils has no recursive copy): a sample
#     of SAMPLE files (default 500), its time scaled to the volume's files
#
# and the peak resident memory of each (GNU time's maximum resident set
# size; goal for trakkel-files: at most 64 MiB). Each case runs RUNS times
# (default 5), the cases interleaved, each run after `sync` and after its
# own output of the run before is removed; the table gives the medians.
#
# The volume is made once and kept in CACHE (default
# $TMPDIR/trakkel-files-bench, about 2 GB with the files it is made
# from); the copies and extractions go beside it, on its file system.
#
# Usage: bench/files_bench.sh [BUILD_DIR]
#   BUILD_DIR  a build of the programs; without it a Release build is made
#              in build-bench/. Use no sanitizer build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-5}
sample=${SAMPLE:-500}
cache=${CACHE:-${TMPDIR:-/tmp}/trakkel-files-bench}

. "$here/bench_build.sh"
files=$build/bin/trakkel-files
[ -x "$files" ] || { echo "no program at $files" >&2; exit 2; }
for tool in hformat hmkdir hcopy hmount humount python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (hfsutils, python3, time)" >&2; exit 2; }
done

. "$here/bench_volume.sh"

work=$(mktemp -d "$cache/run-XXXXXX")
trap 'humount >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
cd "$work"

echo "machine:  $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(uname -sr)"
echo "program:  $files"
echo "volume:   $image ($(df -T "$cache" | awk 'NR == 2 { print $2 }')), median of $runs runs, load $(cut -d' ' -f1 /proc/loadavg) at the start"

# The files on the volume, one "Mac path" a line, for the hcopy sample.
"$files" list "$image" | awk 'NR > 2' > listing
count=$(grep -c '^f' listing)
# The paths: the listing indents each name by two spaces a level.
awk '
  NR == 1 { next }
  {
    name = substr($0, 45); depth = 0
    while (substr(name, 1, 2) == "  ") { name = substr(name, 3); ++depth }
    path[depth] = name
    if ($1 == "f") { p = ""; for (i = 1; i <= depth; ++i) p = p ":" path[i]; print p }
  }' listing > paths
step=$(( count / sample ))
awk -v step="$step" -v n="$sample" '(NR - 1) % step == 0 && taken < n { print; ++taken }' paths > sample
[ "$(wc -l < sample)" -eq "$sample" ] || { echo "sample of $(wc -l < sample) files, not $sample" >&2; exit 1; }

labels=(
  "cp IMAGE copy"
  "trakkel-files extract --forks=appledouble"
  "trakkel-files list"
  "hcopy -m, $sample files one at a time"
)
commands=(
  "rm -f copy; sync; cp '$image' copy"
  "rm -rf out; mkdir out; sync; '$files' extract --forks=appledouble -C out '$image' 2> extract.err"
  "sync; '$files' list '$image' > /dev/null"
  "rm -rf bins; mkdir bins; sync; hmount '$image' > /dev/null; i=0; while IFS= read -r p; do i=\$((i + 1)); hcopy -m \"\$p\" bins/\$i.bin; done < sample; humount > /dev/null"
)
# What each command times: its whole line but the removal and sync before.
timed() { sed 's/^.*sync; //' <<< "$1"; }

# Each once: warms the page cache and checks what it made.
for command in "${commands[@]}"; do sh -c "$command"; done
grep -q "^Extracted $count files " extract.err || { cat extract.err >&2; exit 1; }
cmp copy "$image"
[ "$(ls bins | wc -l)" -eq "$sample" ]
first=$(head -1 sample)
hmount "$image" > /dev/null
hcopy -m "$first" check.bin
humount > /dev/null
host="out/Bench Volume$(tr ':' '/' <<< "$first")"
cmp <(tail -c +129 check.bin | head -c "$(stat -c %s "$host")") "$host"

# One run of a command: "WALL_SECONDS PEAK_KIB".
run_once() {
  local prepare=${1%%sync; *} body
  body=$(timed "$1")
  sh -c "${prepare}sync"
  local TIMEFORMAT='%3R' wall
  wall=$({ time /usr/bin/time -f %M -o peak sh -c "$body" 2> /dev/null; } 2>&1)
  echo "$wall $(cat peak)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A walls peaks
for ((run = 0; run < runs; ++run)); do
  for i in "${!commands[@]}"; do
    read -r wall peak <<< "$(run_once "${commands[$i]}")"
    walls[$i]+="$wall "
    peaks[$i]+="$peak "
  done
done

declare -a wall peak
for i in "${!commands[@]}"; do
  wall[$i]=$(printf '%s\n' ${walls[$i]} | median)
  peak[$i]=$(printf '%s\n' ${peaks[$i]} | sort -n | tail -1)
done
hcopy_all=$(awk -v t="${wall[3]}" -v n="$sample" -v all="$count" 'BEGIN { printf "%.3f", t * all / n }')

echo
echo "$count files, $(stat -c %s "$image") bytes"
printf '%-44s %10s %8s %12s\n' "case" "wall" "x cp" "peak"
for i in 0 1 2; do
  awk -v l="${labels[$i]}" -v a="${wall[$i]}" -v b="${wall[0]}" -v m="${peak[$i]}" \
      'BEGIN { printf "%-44s %8.3f s %8.2f %8.1f MiB\n", l, a, a / b, m / 1024 }'
done
awk -v l="${labels[3]}" -v a="${wall[3]}" -v b="${wall[0]}" -v m="${peak[3]}" \
    'BEGIN { printf "%-44s %8.3f s %8.2f %8.1f MiB\n", l, a, a / b, m / 1024 }'
awk -v l="hcopy -m, all $count files (scaled)" -v a="$hcopy_all" -v b="${wall[0]}" \
    'BEGIN { printf "%-44s %8.3f s %8.2f\n", l, a, a / b }'
awk -v e="${wall[1]}" -v l="${wall[2]}" -v c="${wall[0]}" -v m="${peak[1]}" -v ml="${peak[2]}" 'BEGIN {
  printf "\nextract / cp: %.2f (goal at most 1.5): %s\n", e / c, (e / c <= 1.5) ? "ok" : "OVER GOAL"
  printf "list / cp:    %.2f (goal at most 0.1): %s\n", l / c, (l / c <= 0.1) ? "ok" : "OVER GOAL"
  peak = (m > ml) ? m : ml
  printf "peak memory:  %.1f MiB (goal at most 64): %s\n", peak / 1024, (peak <= 65536) ? "ok" : "OVER GOAL"
}'
echo "load $(cut -d' ' -f1 /proc/loadavg) at the end"
