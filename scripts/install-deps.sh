#!/usr/bin/env bash
# Installs the Debian packages a job needs, only those that are missing.
#   install-deps.sh build   the compiler and build tools
#   install-deps.sh demo    + hfsutils, to make the demo diskette
#   install-deps.sh test    + GoogleTest, mtools, hfsutils, groff, valgrind,
#                           unar, macutils and file (independent readers of
#                           the image forms), GNU ddrescue (its tools read and
#                           continue trakkel-rescue's maps), lintian for the
#                           package, clang for the fuzz targets, and what the
#                           emulated floppy controller tests boot, and the
#                           mingw-w64 cross compiler and Wine for the
#                           Windows build, its tests and its zip
# scripts/demo.sh and scripts/test.sh install nothing themselves: the README
# and .ci/run call this first.
set -euo pipefail

job=${1:-build}
packages=(cmake ninja-build g++)
case "$job" in
  build) ;;
  demo) packages+=(hfsutils) ;;
  test) packages+=(googletest libgtest-dev libgmock-dev mtools hfsutils groff-base dpkg-dev
                   e2fsprogs valgrind unar macutils file gddrescue lintian clang
                   libclang-rt-14-dev
                   qemu-system-x86 linux-image-amd64 busybox-static cpio
                   g++-mingw-w64-x86-64 wine wine64 unzip) ;;
  *) echo "install-deps.sh: unknown job '$job' (build, demo or test)" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "Please install: ${missing[*]}" >&2
  exit 1
fi
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
# Wine is installed with what it recommends, as the Windows stage was
# measured with; everything else without.
plain=() recommended=()
for package in "${missing[@]}"; do
  case "$package" in
    wine|wine64) recommended+=("$package") ;;
    *) plain+=("$package") ;;
  esac
done
if [ ${#plain[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${plain[@]}" >/dev/null
fi
if [ ${#recommended[@]} -gt 0 ]; then
  "${as_root[@]}" apt-get install -y -qq "${recommended[@]}" >/dev/null
fi
