# The programs a bench runs: in the build folder named by the bench's
# first argument, else in a Release build of their own in build-bench
# (made or brought up to date here). Sourced after the bench sets root and
# here; sets build.
if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
else
  build=$root/build-bench
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRAKKEL_TESTS=OFF >/dev/null
  cmake --build "$build" >/dev/null
fi
