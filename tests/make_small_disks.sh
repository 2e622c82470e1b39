#!/bin/sh
# 1.44 MB HFS diskettes for the rescue's end-to-end tests, made by hfsutils:
# for each line "VOLUME<TAB>FILES<TAB>LABEL" of LIST (default standard
# input), the volume VOLUME holding FILES files ":File 0", ":File 1"...,
# file I holding "file I of LABEL\n", put in DIR/KEY.img, KEY the line's
# bytes in hexadecimal (tests/support/small_disks.h). Lines starting with
# "#" are comments.
# Usage: make_small_disks.sh DIR [LIST]
set -eu
dir=$1
list=${2:-/dev/stdin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work  # hfsutils keeps the mounted volume in ~/.hcwd
mkdir -p "$dir"
tab=$(printf '\t')
while IFS="$tab" read -r volume files label; do
  case $volume in '' | '#'*) continue ;; esac
  key=$(printf '%s\t%s\t%s' "$volume" "$files" "$label" | od -An -v -tx1 | tr -d ' \n')
  image=$work/disk.img
  dd if=/dev/zero of="$image" bs=1024 count=1440 2>/dev/null
  hformat -l "$volume" "$image" >/dev/null
  if [ "$files" -gt 0 ]; then
    hmount "$image" >/dev/null
    i=0
    while [ "$i" -lt "$files" ]; do
      printf 'file %d of %s\n' "$i" "$label" >"$work/file"
      hcopy -r "$work/file" ":File $i"
      i=$((i + 1))
    done
    humount
  fi
  mv "$image" "$dir/$key.img"
done <"$list"
