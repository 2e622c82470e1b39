#!/bin/sh
# A diskette whose names hold Mac Roman letters beyond ASCII (é, √, ∆, π,
# Ω, the Apple sign), made with hfsutils on the building machine for the
# Windows run of files_names_e2e_test, where hfsutils can't be started.
# Usage: make_names_volume.sh IMAGE
set -eu
image=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work  # hfsutils keeps the mounted volume in ~/.hcwd
dd if=/dev/zero of="$image.new" bs=1024 count=1440 2>/dev/null
hformat -l "$(printf '\275 Names')" "$image.new" >/dev/null
hmkdir "$(printf ':Caf\216')"
printf 'caf\351\n' >"$work/one"
hcopy -r "$work/one" "$(printf ':Caf\216:Caf\216')"
printf 'notes\n' >"$work/two"
hcopy -r "$work/two" "$(printf ':\303 Notes \306\271')"
printf 'apple\n' >"$work/three"
hcopy -r "$work/three" "$(printf ':\360 Disk')"
humount
mv "$image.new" "$image"
