#!/usr/bin/env bash
# The main job on a bundled default: makes a virtual Macintosh HD diskette
# (an HFS volume with a few files), reads it with trakkel into a split
# container set as for 720K diskettes, and shows what came out: the parts,
# their info file, and the files on the disk once the set is joined again.
# Installs nothing: scripts/install-deps.sh demo brings what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in cmake ninja g++ hformat; do
  command -v "$tool" >/dev/null ||
    { echo "demo.sh: $tool is missing: run scripts/install-deps.sh demo first" >&2; exit 1; }
done
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAKKEL_TESTS=OFF >/dev/null
cmake --build build-demo -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
bin=$PWD/build-demo/bin

out=demo-out
rm -rf "$out" && mkdir -p "$out"
export HOME=$PWD/$out   # hfsutils keeps its current volume in ~/.hcwd

echo "== Making a virtual Mac HD diskette: $out/MACDISK.img"
truncate -s 1474560 "$out/MACDISK.img"
hformat -l "Trakkel Demo" "$out/MACDISK.img" >/dev/null
hmount "$out/MACDISK.img" >/dev/null
hcopy -t README.md ":Read Me"
hcopy -r scripts/demo.sh ":demo.sh"
humount >/dev/null

echo "== trakkel /s /m R A: $out/MACDISK   (TRAKKEL_DRIVE_A=$out/MACDISK.img)"
printf '\n' | TRAKKEL_DRIVE_A="$out/MACDISK.img" "$bin/trakkel" /s /m R A: "$out/MACDISK"

echo "== The split container set"
ls -l "$out"/MACDISK.CHK "$out"/MACDISK.ZLB "$out"/MACDISK.Z0*
echo "MACDISK.CHK holds: $(cat "$out/MACDISK.CHK")"

echo "== Joined with zelbrin, converted back to raw with morfex, and mounted"
"$bin/zelbrin" -n J "$out/MACDISK" "$out/JOINED.BIN" >/dev/null
"$bin/morfex" mr "$out/JOINED.BIN" "$out/JOINED.RAW" >/dev/null
cmp "$out/JOINED.RAW" "$out/MACDISK.img" && echo "The joined image equals the diskette, byte for byte."
hmount "$out/JOINED.RAW" | head -n 1
hls -l
humount >/dev/null
