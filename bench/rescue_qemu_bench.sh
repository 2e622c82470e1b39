#!/usr/bin/env bash
# What a bad sector costs trakkel-rescue on QEMU's emulated USB floppy
# drive: the guest of the emulated-controller tests reads one disk from a
# good drive and from a drive whose disk has five bad sectors (blkdebug,
# errno 61, each on a track side of its own), with -r 0, -r 20 and -r 100,
# three times each, and trakkel R from the good drive; the wall time of
# every run is busybox's `time -p` in the guest.
#
#   per bad sector:  (median with -r 0  - median of the good disk) / 5
#   per retry:       (median with -r 100 - median with -r 0) / 500
#
# Usage: bench/rescue_qemu_bench.sh [BUILD_DIR]   (default build; a build
# with the tests, not a sanitizer build; needs what tests/qemu needs)
set -euo pipefail

build=${1:-build}
test=$build/bin/rescue_qemu_test
[ -x "$test" ] || { echo "no $test: build the tests first" >&2; exit 2; }
"$test" --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_MeasureTheCostOfBadSectors' |
  awk '
    / real / { split($1, name, "."); times[name[1]] = times[name[1]] " " $3; print }
    END {
      for (c in times) {
        n = split(substr(times[c], 2), v, " ")
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        median[c] = v[int((n + 1) / 2)]
      }
      printf "\nmedians (s): trakkel R %s, rescue good %s, bad -r 0 %s, -r 20 %s, -r 100 %s\n",
             median["trakkel-R-good"], median["rescue-good-r3"], median["rescue-bad-r0"],
             median["rescue-bad-r20"], median["rescue-bad-r100"]
      printf "per bad sector: %.1f ms; per retry: %.1f ms\n",
             (median["rescue-bad-r0"] - median["rescue-good-r3"]) / 5 * 1000,
             (median["rescue-bad-r100"] - median["rescue-bad-r0"]) / 500 * 1000
    }'
