#!/usr/bin/env bash
# Builds the project twice and runs every test in both builds: once as
# users get it (warnings are errors), once under AddressSanitizer and UBSan;
# between them the drive back ends without their Linux files, and the
# Windows build with its unit tests under Wine.
# Installs nothing: scripts/install-deps.sh test brings what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in cmake ninja g++ mtools hformat groff lintian x86_64-w64-mingw32-g++ wine wineserver unzip; do
  command -v "$tool" >/dev/null ||
    { echo "test.sh: $tool is missing: run scripts/install-deps.sh test first" >&2; exit 1; }
done
jobs=$(nproc 2>/dev/null || echo 2)

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAKKEL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

echo "== build and tests"
run_build build
# The drive back ends as on a POSIX system other than Linux: the floppy
# driver's back end and the block devices' Linux ioctls left out.
echo "== drive back ends without their Linux files"
cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAKKEL_WERROR=ON \
  -DTRAKKEL_PORTABLE_DRIVES=ON >/dev/null
cmake --build build-portable -j "$jobs" --target trakkel trakkel-rescue drives_tests
build-portable/bin/drives_tests --gtest_brief=1
# The Windows build, cross-compiled with mingw-w64, and its unit tests
# under Wine: one wineserver for the whole stage (so each test does not pay
# Wine's start-up), the Wine prefix inside the build folder.
echo "== Windows build (mingw-w64) and its unit tests under Wine"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DTRAKKEL_WERROR=ON >/dev/null
(
  export WINEPREFIX=$PWD/build-windows/wine-prefix WINEDEBUG=-all
  # The server first (it needs only the folder), then the prefix made in it.
  mkdir -p "$WINEPREFIX"
  wineserver -p
  trap 'wineserver -k' EXIT
  build-windows/wine-run cmd /c exit 0
  cmake --build build-windows -j "$jobs"
  # A failed test is run once more here, and only here: now and then a
  # program under Wine fails at its start without a byte written (seen once
  # in CI, in 0.01 s, a unit test of the command line). A fault of ours
  # fails twice; the same tests run without a second chance in the Linux
  # and sanitizer stages.
  ctest --test-dir build-windows -j "$jobs" --output-on-failure --repeat until-pass:2
)
# The zip: the five programs, the README and the manual pages as text.
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/trakkel-tools-*-windows-x64.zip)
# Listed once: grep -q leaving a pipe early would end unzip by SIGPIPE, a
# failure under pipefail although the name is there.
listing=$(unzip -l "$zip")
for name in trakkel morfex zelbrin trakkel-rescue trakkel-files; do
  grep -q "/$name.exe\$" <<<"$listing" || { echo "test.sh: $zip lacks $name.exe" >&2; exit 1; }
  grep -q "/$name.txt\$" <<<"$listing" || { echo "test.sh: $zip lacks $name.txt" >&2; exit 1; }
done
grep -q "/README.txt\$" <<<"$listing" || { echo "test.sh: $zip lacks README.txt" >&2; exit 1; }
echo "== build and tests under AddressSanitizer and UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_build build-sanitize -DTRAKKEL_SANITIZE=ON

# Third stage: the fuzz targets, a short fixed run each (fuzz/README.md).
# libFuzzer needs clang++; the CMake step itself skips with a warning when
# clang's runtime (libclang-rt-14-dev) is missing.
echo "== fuzz targets, 20000 runs each"
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTRAKKEL_FUZZ=ON -DTRAKKEL_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_targets
  ctest --test-dir build-fuzz -L fuzz -j "$jobs" --output-on-failure
else
  echo "skipped: clang++ is not installed (Debian: apt-get install clang libclang-rt-14-dev)"
fi
