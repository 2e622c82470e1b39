#!/usr/bin/env bash
# What a user installs: `cmake --install` into a scratch DESTDIR puts the
# programs in bin and their manual pages in share/man/man1, and nothing
# else; the installed programs run. When dpkg-deb is there, cpack makes a
# Debian package that recommends mtools, depends on the libraries the
# programs link against, and holds the same programs under /usr with the
# manual pages gzipped, plus the copyright file and the changelog; lintian
# finds no error and no warning in it. The package is only looked at, never
# installed.
#
# Usage: package_test.sh BUILD_DIR "PROGRAM..." "MAN_PAGE..."
#   the programs and the source paths of their manual pages, as
#   trakkel_program() declared them
set -euo pipefail

build=$1
read -r -a programs <<< "$2"
read -r -a man_pages <<< "$3"
work=$(mktemp -d "${TMPDIR:-/tmp}/package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The files under PREFIX, sorted; SUFFIX follows each manual page's name.
expected_files() {
  local prefix=$1 suffix=${2:-}
  {
    for program in "${programs[@]}"; do echo "$prefix/bin/$program"; done
    for page in "${man_pages[@]}"; do echo "$prefix/share/man/man1/$(basename "$page")$suffix"; done
  } | sort
}

[ "${#programs[@]}" -ge 3 ] || fail "the programs to check were not given: ${programs[*]}"

# cmake --install, under a prefix of our choosing.
DESTDIR=$work/root cmake --install "$build" --prefix /opt/trakkel > "$work/install.log"
(cd "$work/root" && find . -type f | sed 's/^\.//' | sort) > "$work/installed"
if ! diff <(expected_files /opt/trakkel) "$work/installed" > "$work/diff"; then
  fail "cmake --install put other files than expected (< missing, > extra):"
  cat "$work/diff" >&2
fi
for program in "${programs[@]}"; do
  installed=$work/root/opt/trakkel/bin/$program
  [ -x "$installed" ] || { fail "$program is not installed executable"; continue; }
  cmp -s "$installed" "$build/bin/$program" || fail "the installed $program is not the built one"
  # Without arguments each program prints its usage text (on standard
  # output or error) and refuses the command line.
  status=0
  "$installed" < /dev/null > "$work/usage" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "installed $program without arguments ended with $status, not 2"
  grep -qi "usage" "$work/usage" || fail "installed $program printed no usage text"
done
for page in "${man_pages[@]}"; do
  cmp -s "$work/root/opt/trakkel/share/man/man1/$(basename "$page")" "$page" ||
    fail "the installed $(basename "$page") is not $page"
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
    docs=/usr/share/doc/trakkel-tools
    # A static build tells lintian that it links statically on purpose.
    overrides=
    ldd "$build/bin/${programs[0]}" > /dev/null 2>&1 || overrides=/usr/share/lintian/overrides/trakkel-tools
    if ! diff <({ expected_files /usr .gz; echo $docs/changelog.gz; echo $docs/copyright
                  [ -z "$overrides" ] || echo "$overrides"; } | sort) \
        "$work/packaged" > "$work/diff"; then
      fail "the package holds other files than expected (< missing, > extra):"
      cat "$work/diff" >&2
    fi
    for program in "${programs[@]}"; do
      grep -q "^-rwxr-xr-x .* \./usr/bin/$program\$" "$work/listing" ||
        fail "$program is not executable in the package"
    done
    grep -qx ' Priority: optional' "$work/control" || fail "the package's priority is not optional"
    # What the package holds, taken out: stripped programs, the manual pages
    # gzipped and otherwise the sources', the changelog of this version.
    dpkg-deb -x "$deb" "$work/unpacked"
    for program in "${programs[@]}"; do
      ! readelf -S "$work/unpacked/usr/bin/$program" | grep -q ' \.symtab ' ||
        fail "$program is not stripped in the package"
    done
    for page in "${man_pages[@]}"; do
      gzip -dc "$work/unpacked/usr/share/man/man1/$(basename "$page").gz" | cmp -s - "$page" ||
        fail "the packaged $(basename "$page").gz is not $page"
    done
    gzip -dc "$work/unpacked$docs/changelog.gz" | head -n 1 | grep -q '^trakkel-tools (0\.99) ' ||
      fail "the changelog does not begin with version 0.99"
    if command -v lintian > /dev/null; then
      # Information tags stay: the programs' texts keep their spellings.
      lintian --tag-display-limit 0 "$deb" > "$work/lintian" 2>&1 || true
      if grep -E '^[EW]: ' "$work/lintian" > "$work/lintian.faults"; then
        fail "lintian finds faults in the package:"
        cat "$work/lintian.faults" >&2
      fi
    else
      echo "lintian is not installed: the package's policy is not checked"
    fi
  fi
else
  echo "dpkg-deb is not installed: the Debian package is not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "install and package: ${programs[*]} and their manual pages, nothing else"
