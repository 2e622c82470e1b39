#!/usr/bin/env bash
# What a user installs: `cmake --install` into a scratch DESTDIR puts the
# three programs in bin and their manual pages in share/man/man1, and
# nothing else; the installed programs run. When dpkg-deb is there, cpack
# makes a Debian package that recommends mtools, depends on the libraries
# the programs link against, and holds the same files under /usr. The
# package is only looked at, never installed.
#
# Usage: package_test.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expected_files() {
  local prefix=$1
  printf '%s\n' "$prefix/bin/morfex" "$prefix/bin/trakkel" "$prefix/bin/zelbrin" \
    "$prefix/share/man/man1/morfex.1" "$prefix/share/man/man1/trakkel.1" \
    "$prefix/share/man/man1/zelbrin.1"
}

# cmake --install, under a prefix of our choosing.
DESTDIR=$work/root cmake --install "$build" --prefix /opt/trakkel > "$work/install.log"
(cd "$work/root" && find . -type f | sed 's/^\.//' | sort) > "$work/installed"
if ! diff <(expected_files /opt/trakkel) "$work/installed" > "$work/diff"; then
  fail "cmake --install put other files than expected (< missing, > extra):"
  cat "$work/diff" >&2
fi
for program in trakkel morfex zelbrin; do
  installed=$work/root/opt/trakkel/bin/$program
  [ -x "$installed" ] || { fail "$program is not installed executable"; continue; }
  cmp -s "$installed" "$build/bin/$program" || fail "the installed $program is not the built one"
  # Without arguments each program prints its usage text and refuses the
  # command line.
  status=0
  "$installed" < /dev/null > "$work/usage" || status=$?
  [ "$status" -eq 2 ] || fail "installed $program without arguments ended with $status, not 2"
  grep -qi "usage" "$work/usage" || fail "installed $program printed no usage text"
  cmp -s "$work/root/opt/trakkel/share/man/man1/$program.1" \
    "$(dirname "$0")/../man/$program.1" || fail "the installed $program.1 is not man/$program.1"
done

if command -v dpkg-deb > /dev/null; then
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
    { fail "cpack -G DEB failed:"; cat "$work/cpack.log" >&2; }
  debs=("$work"/package/*.deb)
  if [ "${#debs[@]}" -ne 1 ] || ! [ -f "${debs[0]}" ]; then
    fail "cpack made no single .deb: ${debs[*]}"
  else
    deb=${debs[0]}
    [ "$(basename "$deb")" = "trakkel-tools_0.99_$(dpkg --print-architecture)".deb ] ||
      fail "the package is named $(basename "$deb")"
    dpkg-deb -I "$deb" > "$work/control"
    for field in " Package: trakkel-tools" " Version: 0.99" " Recommends: mtools" \
        " Section: otherosfs"; do
      grep -qx -- "$field" "$work/control" || fail "the package's control has no '$field'"
    done
    # A static build (TRAKKEL_STATIC) needs no libraries at all.
    if ldd "$build/bin/trakkel" > /dev/null 2>&1; then
      grep -qE '^ Depends: .*libc6' "$work/control" || fail "the package does not depend on libc6"
    fi
    grep -q '^ Maintainer: ' "$work/control" || fail "the package names no maintainer"
    dpkg-deb -c "$deb" > "$work/listing"
    awk '$1 !~ /^d/ { print substr($6, 2) }' "$work/listing" | sort > "$work/packaged"
    if ! diff <(expected_files /usr) "$work/packaged" > "$work/diff"; then
      fail "the package holds other files than expected (< missing, > extra):"
      cat "$work/diff" >&2
    fi
    grep -q '^-rwxr-xr-x .* \./usr/bin/trakkel$' "$work/listing" ||
      fail "trakkel is not executable in the package"
  fi
else
  echo "dpkg-deb is not installed: the Debian package is not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "install and package: the programs and their manual pages, nothing else"
