#!/usr/bin/env bash
# The manual pages render without a single groff warning, and each one
# documents what its program's own usage text offers: every option and
# mode the program prints, the drive variables, the exit statuses.
#
# Usage: man_pages_test.sh MAN_DIR BIN_DIR
# Needs groff (Debian package groff-base); man-db's man is used too when
# it is there.
set -euo pipefail

man_dir=$1
bin_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/man-pages-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The page as plain text, 80 columns wide, without bold or underlining.
render() {
  groff -man -Tascii -rLL=80n -P-c -P-b -P-u -P-o "$1" 2>/dev/null
}

# Fails unless the rendered page holds TEXT (a fixed string), line breaks
# and runs of blanks counting as one blank.
expect_text() {
  local program=$1 text=$2
  tr -s ' \n' '  ' < "$work/$program.txt" | grep -qF -- "$text" ||
    fail "$program.1 does not mention '$text'"
}

for program in trakkel morfex zelbrin trakkel-rescue trakkel-files; do
  page=$man_dir/$program.1
  [ -f "$page" ] || { fail "no page $page"; continue; }

  if ! groff -man -ww -z "$page" 2> "$work/warnings"; then
    fail "groff can't render $page"
  fi
  [ -s "$work/warnings" ] && fail "$program.1 renders with warnings:" && cat "$work/warnings" >&2
  if command -v man > /dev/null; then
    MANWIDTH=80 man --warnings -l "$page" > /dev/null 2> "$work/warnings" ||
      fail "man can't show $page"
    [ -s "$work/warnings" ] && fail "man warns on $program.1:" && cat "$work/warnings" >&2
  fi

  head -n 1 "$page" | grep -q "^\.TH ${program^^} 1 " || fail "$program.1 is not ${program^^}(1)"
  render "$page" > "$work/$program.txt"
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$work/$program.txt" || fail "$program.1 has no section $section"
  done
  for status in 0 1 2; do
    sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$work/$program.txt" | grep -qE "^ +$status +" ||
      fail "$program.1 does not give exit status $status"
  done

  # The usage text, as the program prints it when called without arguments
  # (trakkel-rescue: its --help).
  if [ "$program" = trakkel-rescue ] || [ "$program" = trakkel-files ]; then
    "$bin_dir/$program" --help < /dev/null > "$work/$program.usage" || true
  else
    "$bin_dir/$program" < /dev/null > "$work/$program.usage" || true
  fi
done

# trakkel: every option of its usage text ("/sn" and "/cn" stand for /sN and
# /cA, /cB), both modes, the drive binding and the copy step's interpreters.
options=$(sed -n 's/^\(options:\)\? *\(\/[a-z]*\) *= .*/\2/p' "$work/trakkel.usage")
[ "$(echo "$options" | wc -w)" -ge 11 ] || fail "trakkel's usage text gave only: $options"
for option in $options; do
  case $option in
    /sn) expect_text trakkel "/sN" ;;
    /cn) expect_text trakkel "/cA"; expect_text trakkel "/cB" ;;
    *) sed -n '/^OPTIONS$/,/^DRIVES$/p' "$work/trakkel.txt" | grep -qE "^ +$option( |,|$)" ||
         fail "trakkel.1 has no entry for $option under OPTIONS" ;;
  esac
done
for text in "R Read the diskette" "W Write the image" TRAKKEL_DRIVE_A TRAKKEL_DRIVE_B /dev/fd0 /dev/fd1 \
    COMSPEC '$COMSPEC /c "command"' mdel mcopy "-i PATH" "write permission bit" \
    "Number_of_disks = N" file.CHK file.ZLB file.Z01 file.Z99 file.100 file.RAW file.BIN \
    "Write protect error, exiting"; do
  expect_text trakkel "$text"
done

# Every page tells the refusals that keep a run from destroying a file, the
# report of a failed standard output and the end by a signal.
for text in "is the disk in drive A:, refusing to use it" "is standard output, refusing to use it" \
    "is the same file as OTHER, refusing to use it" "is not a regular file, refusing to use it" \
    "which is neither an image file nor a block device" 'No file name in "file"' \
    "left from another disk" "nodir/DISK.RAW: No such file or directory"; do
  expect_text trakkel "$text"
done
for text in "it is not a regular file" "destfile NAME is standard output" "GAMES.BIN"; do
  expect_text morfex "$text"
done
for text in "it is standard output" "it is the same file as OTHER" "it is not a regular file" \
    'No file name in "NAME"' "left from an earlier split"; do
  expect_text zelbrin "$text"
done
for program in trakkel morfex zelbrin; do
  for text in "Write error on standard output:" "SIGTERM and SIGHUP end a run" "128+N"; do
    expect_text "$program" "$text"
  done
done

# morfex: both modes of its usage text.
modes=$(sed -n 's/^ *\(mode: \)\? *\([a-z][a-z]\)  .*Convert.*/\2/p' "$work/morfex.usage")
[ "$(echo "$modes" | wc -w)" -eq 2 ] || fail "morfex's usage text gave the modes: $modes"
for mode in $modes; do
  sed -n '/^MODES$/,/^[A-Z]/p' "$work/morfex.txt" | grep -qE "^ +$mode, ${mode^^}" ||
    fail "morfex.1 has no entry for mode $mode"
done
for text in 1,474,560 1,475,200 "Morfex V1.0"; do expect_text morfex "$text"; done

# zelbrin: every option and both modes of its usage text.
options=$(grep -oP -- '(?<=\t)-[a-z](<size>)?' "$work/zelbrin.usage" | sed 's/<size>/size/')
[ "$(echo "$options" | wc -w)" -eq 4 ] || fail "zelbrin's usage text gave the options: $options"
for option in $options; do
  sed -n '/^OPTIONS$/,/^FILES$/p' "$work/zelbrin.txt" | grep -qE -- "^ +$option( |$)" ||
    fail "zelbrin.1 has no entry for $option under OPTIONS"
done
for text in "S, s" "J, j" "NUMBEROFDISKS = N" "Number_of_disks = N" NAME.CHK NAME.ZLB NAME.Z01 \
    NAME.100 727000 50000; do
  expect_text zelbrin "$text"
done

# trakkel-rescue: every option of its help text, short and long, the drive
# binding, the marker, the map's statuses and its prompt.
options=$(grep -oE '^  -[a-zA-Z], --[a-z-]+' "$work/trakkel-rescue.usage" | sed 's/^  //')
[ "$(echo "$options" | wc -l)" -eq 9 ] || fail "trakkel-rescue's help text gave the options: $options"
while read -r short long; do
  sed -n '/^OPTIONS$/,/^DRIVES$/p' "$work/trakkel-rescue.txt" | grep -qE -- "^ +$short $long( |=|$)" ||
    fail "trakkel-rescue.1 has no entry for $short $long under OPTIONS"
done <<< "$options"
# The long options without a short one (--force, --extract).
for long in $(grep -oE '^      --[a-z-]+' "$work/trakkel-rescue.usage"); do
  sed -n '/^OPTIONS$/,/^DRIVES$/p' "$work/trakkel-rescue.txt" | grep -qE -- "^ +$long( |=|\[|$)" ||
    fail "trakkel-rescue.1 has no entry for $long under OPTIONS"
done
for text in TRAKKEL_DRIVE_A TRAKKEL_DRIVE_B /dev/fd0 /dev/fd1 "TRAKKEL-RESCUE UNREAD c27 h1 s06" \
    IMAGE.map ddrescuelog "Insert the disk in drive A: and press Return" "no disk in drive A:" \
    "HFS volume Letters 1994: 6 files, all intact" "not an HFS volume"; do
  expect_text trakkel-rescue "$text"
done

# trakkel-files: every option of its help text, its commands and forms.
options=$(grep -oE '^  -[a-zA-Z], --[a-z-]+' "$work/trakkel-files.usage" | sed 's/^  //')
[ "$(echo "$options" | wc -l)" -eq 9 ] || fail "trakkel-files' help text gave the options: $options"
while read -r short long; do
  sed -n '/^OPTIONS$/,/^NAMES$/p' "$work/trakkel-files.txt" | grep -qE -- "^ +$short $long( |=|$)" ||
    fail "trakkel-files.1 has no entry for $short $long under OPTIONS"
done <<< "$options"
for text in "trakkel-files list" "trakkel-files extract" "trakkel-files manifest" appledouble \
    macbinary applesingle VOLUME.manifest.csv VOLUME.dfxml "not a Mac volume"; do
  expect_text trakkel-files "$text"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "man pages: trakkel.1 morfex.1 zelbrin.1 trakkel-rescue.1 trakkel-files.1 render cleanly and cover their" \
  "usage texts"
