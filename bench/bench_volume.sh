# The 1 GiB volume of 10,000 files that the trakkel-files benches read,
# made once in $cache from files_bench_volume.py with hfsutils; sourced by
# files_bench.sh and damage_bench.sh (after they set here and cache). Sets
# image, and HOME to $cache: hfsutils keeps its mounted volume in ~/.hcwd.
mkdir -p "$cache"
export HOME=$cache  # hfsutils keeps its mounted volume in ~/.hcwd
image=$cache/volume.img
stamp=$cache/volume.made
if [ ! -f "$stamp" ] || [ "$stamp" -ot "$here/files_bench_volume.py" ]; then
  echo "making the volume in $cache (once) ..."
  rm -rf "$cache/host" "$image" "$stamp"
  mkdir -p "$cache/host"
  python3 "$here/files_bench_volume.py" "$cache/host" >/dev/null
  truncate -s 1G "$image"
  hformat -l "Bench Volume" "$image" >/dev/null
  while read -r nn parent; do
    folder="$parent:Folder $nn"
    hmkdir "$folder"
    hcopy -r "$cache/host/f/$nn"/* "$folder:"
    hcopy -m "$cache/host/m/$nn"/* "$folder:"
  done < "$cache/host/list"
  humount >/dev/null
  touch "$stamp"
fi
