#!/usr/bin/env bash
# What the early stop and the passes save trakkel-rescue on QEMU's emulated
# USB floppy drive: the guest of the emulated-controller tests reads a disk
# whose every read fails (blkdebug, errno 61) without and with --force, and
# a disk with one bad track side (c27 h1), RUNS times each (default 5).
# For each case: the seconds and the device's reads (/sys/block/*/stat)
# before the first useful message and at the end of the run, as medians,
# and their ratios.
#
#   all bad:        the early stop's message, against --force -r RETRIES
#                   (default 0), whose summary is its first useful message
#   one bad side:   the last cylinder line of pass 1 (every good sector in
#                   the image and the map), against the end of the run
#
# Usage: [RUNS=N] [RETRIES=N] bench/rescue_passes_qemu_bench.sh [BUILD_DIR]
# (default build; a build with the tests, not a sanitizer build; needs what
# tests/qemu needs; one guest boot has 240 s for every run)
set -euo pipefail

build=${1:-build}
test=$build/bin/rescue_qemu_test
[ -x "$test" ] || { echo "no $test: build the tests first" >&2; exit 2; }
TRAKKEL_BENCH_RUNS=${RUNS:-5} TRAKKEL_BENCH_RETRIES=${RETRIES:-0} \
  "$test" --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_MeasureTheEarlyStopAndThePasses' |
  awk -v retries="${RETRIES:-0}" '
    /^(stop|force|side)\.[0-9]+$/ { split($0, name, "."); c = name[1]; next }
    / @@(first|end) / {
      key = c "." substr($2, 3)
      secs[key] = secs[key] " " $1
      reads[key] = reads[key] " " $3
    }
    function median(list,    n, v, i, j, t) {
      n = split(substr(list, 2), v, " ")
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
      return v[int((n + 1) / 2)]
    }
    END {
      for (k in secs) { s[k] = median(secs[k]); r[k] = median(reads[k]); n[k] = split(substr(secs[k], 2), x, " ") }
      printf "%-36s %5s %10s %8s\n", "case (medians)", "runs", "seconds", "reads"
      printf "%-36s %5d %10.3f %8d\n", "all bad: early stop", n["stop.first"], s["stop.first"], r["stop.first"]
      printf "%-36s %5d %10.3f %8d\n", "all bad: --force -r " retries ", its summary", n["force.first"], s["force.first"], r["force.first"]
      printf "%-36s %5d %10.3f %8d\n", "one bad side: end of pass 1", n["side.first"], s["side.first"], r["side.first"]
      printf "%-36s %5d %10.3f %8d\n", "one bad side: end of the run", n["side.end"], s["side.end"], r["side.end"]
      printf "\nearly stop / --force:          time %.4f, reads %.4f\n", s["stop.first"] / s["force.first"], r["stop.first"] / r["force.first"]
      printf "end of pass 1 / end of run:    time %.2f, reads %.2f\n", s["side.first"] / s["side.end"], r["side.first"] / r["side.end"]
    }'
