#!/bin/sh
# The volumes and hfsutils' own readings that files_e2e_test checks
# trakkel-files against where hfsutils can't be started (under Wine), made
# with hfsutils on the building machine:
#   DIR/hostile-names.img  "Names": files named with what Windows forbids in
#                          a name (* ? " < > | \ /, a trailing dot or blank,
#                          device names), each holding "content of NAME"
#   DIR/word-documents/    hcopy -m of every file of the real diskette
#                          FIXTURES/mac-volumes/word-documents.img
# Usage: make_files_volumes.sh DIR FIXTURES
set -eu
dir=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work  # hfsutils keeps the mounted volume in ~/.hcwd
rm -rf "$dir"
mkdir -p "$dir/word-documents"

names=$work/names.img
dd if=/dev/zero of="$names" bs=1024 count=1440 2>/dev/null
hformat -l Names "$names" >/dev/null
for name in 'a*b' 'what?' 'say "hi"' '<tag>' 'pipe|line' 'back\slash' 'a/b' 'dot.' \
  'blank ' 'CON' 'nul.txt' 'com1' '..' '.' '._x' '100%'; do
  printf 'content of %s' "$name" >"$work/file"
  hcopy -r "$work/file" ":$name"
done
hmkdir ':Folder.'
printf 'inner' >"$work/file"
hcopy -r "$work/file" ':Folder.:Inner'
humount
mv "$names" "$dir/hostile-names.img"

# A copy: hmount wants to write the volume it mounts.
words=$work/words.img
cp "$fixtures/mac-volumes/word-documents.img" "$words"
chmod u+w "$words"
hmount "$words" >/dev/null
hls -1a | while IFS= read -r name; do
  hcopy -m ":$name" "$dir/word-documents/$name.bin"
done
humount
