# Cross-compiling the programs for 64-bit Windows with mingw-w64 on Linux:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs come out static (build-windows/bin/*.exe need no DLL beyond
# the system's). The unit and end-to-end tests run under wine64 when it is
# installed (CMAKE_CROSSCOMPILING_EMULATOR, WINEPREFIX in the build folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRAKKEL_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour of the compiler: std::thread and std::mutex, which the
# win32 flavour of GCC 12 lacks.
find_program(CMAKE_CXX_COMPILER NAMES ${TRAKKEL_MINGW_PREFIX}-g++-posix ${TRAKKEL_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TRAKKEL_MINGW_PREFIX}-gcc-posix ${TRAKKEL_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TRAKKEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRAKKEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(TRAKKEL_STATIC ON CACHE BOOL "Link the programs statically" FORCE)
