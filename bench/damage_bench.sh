#!/usr/bin/env bash
# The memory the damage report costs: trakkel-files on the 1 GiB volume of
# bench/files_bench.sh (made once, kept in CACHE, as that script does) with a ddrescue map that
# marks large areas unread, and the peak resident memory of each run (GNU
# time's maximum resident set size):
#
#   content  all but the first 8 MiB (the volume's structures and its
#            catalog) and the last 1 KiB unread: one run of 2,080,766
#   halves   the second half unread (one run of 1,048,576)
#   striped  every other 64 KiB unread (8,192 runs of 128 sectors)
#   sectors  every other sector past the first 8 MiB unread (1,040,384
#            runs of one; a map of 54 MB)
#
# for each of
#
#   trakkel-files list -m MAP IMAGE
#   trakkel-files manifest -m MAP IMAGE
#   trakkel-files extract -m MAP -C out IMAGE
#
# Each case runs RUNS times (default 5), the cases interleaved; the table
# gives the medians of the wall time and of the peak. With KEEP=DIR the
# stdout, stderr and exit code of the first run of each case are kept in DIR, to
# compare two builds byte for byte (`diff -r`).
#
# Usage: bench/damage_bench.sh [BUILD_DIR]
#   BUILD_DIR  a build of the programs; without it a Release build is made
#              in build-bench/. Use no sanitizer build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=${RUNS:-5}
cache=${CACHE:-${TMPDIR:-/tmp}/trakkel-files-bench}
keep=${KEEP:-}

. "$here/bench_build.sh"
files=$build/bin/trakkel-files
[ -x "$files" ] || { echo "no program at $files" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 2; }

for tool in hformat hmkdir hcopy humount python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (hfsutils, python3)" >&2; exit 2; }
done

# The volume of files_bench.sh, in the same CACHE.
. "$here/bench_volume.sh"

work=$(mktemp -d "$cache/damage-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

size=$(stat -c %s "$image")
map() {  # map NAME, then "pos size status" lines on stdin
  {
    echo "# Mapfile. Created by bench/damage_bench.sh"
    echo "0x00000000     ?               1"
    printf '#      pos        size  status\n'
    cat
  } > "$1.map"
}
first=$((8 << 20))
printf '0x00000000  0x%08x  +\n0x%08x  0x%08x  -\n0x%08x  0x%08x  +\n' \
  $first $first $((size - first - 1024)) $((size - 1024)) 1024 | map content
printf '0x00000000  0x%08x  +\n0x%08x  0x%08x  -\n' $((size / 2)) $((size / 2)) $((size / 2)) |
  map halves
awk -v size="$size" 'BEGIN {
  for (pos = 0; pos < size; pos += 65536)
    printf "0x%08x  0x%08x  %s\n", pos, 65536, (pos / 65536) % 2 ? "-" : "+"
}' | map striped
awk -v size="$size" -v first="$first" 'BEGIN {
  printf "0x%08x  0x%08x  +\n", 0, first
  for (pos = first; pos < size; pos += 512)
    printf "0x%08x  0x%08x  %s\n", pos, 512, (pos / 512) % 2 ? "-" : "+"
}' | map sectors

echo "machine:  $(nproc) CPUs, $(uname -sr), load $(cut -d' ' -f1 /proc/loadavg) at the start"
echo "program:  $files"
echo "volume:   $image, median of $runs runs"

maps=(content halves striped sectors)
commands=(list manifest extract)
declare -A walls peaks
for ((run = 0; run < runs; run++)); do
  for name in "${maps[@]}"; do
    for command in "${commands[@]}"; do
      rm -rf out
      case $command in
        extract) args=(extract -m "$name.map" -C out "$image") ;;
        *) args=("$command" -m "$name.map" "$image") ;;
      esac
      start=$(date +%s.%N)
      status=0
      /usr/bin/time -f %M -o peak "$files" "${args[@]}" > stdout 2> stderr || status=$?
      end=$(date +%s.%N)
      walls[$name.$command]+="$(echo "$end - $start" | bc) "
      peaks[$name.$command]+="$(tail -1 peak) "
      if [ -n "$keep" ] && [ "$run" = 0 ]; then
        mkdir -p "$keep"
        cp stdout "$keep/$name.$command.stdout"
        cp stderr "$keep/$name.$command.stderr"
        echo "$status" > "$keep/$name.$command.status"
        if [ -d out ]; then (cd out && find . -type f | sort | xargs -d '\n' sha256sum) \
          > "$keep/$name.$command.files"; fi
      fi
    done
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-8s %-9s %10s %12s\n' map command wall "peak (KiB)"
for name in "${maps[@]}"; do
  for command in "${commands[@]}"; do
    printf '%-8s %-9s %8.3f s %12d\n' "$name" "$command" \
      "$(echo "${walls[$name.$command]}" | median)" "$(echo "${peaks[$name.$command]}" | median)"
  done
done
