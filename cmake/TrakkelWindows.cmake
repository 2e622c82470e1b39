# The Windows build (cmake/mingw-w64.cmake): what every target there gets.
#
# - posix_names.h in front of every translation unit: the POSIX names that
#   mingw-w64 leaves out, so the shared files stay free of the platform;
#   common/windows/include holds the two POSIX headers it lacks
#   (sys/ioctl.h, sys/mman.h). Both come after GoogleTest, which has a
#   Windows form of its own.
# - 64-bit file offsets, and binary mode on every file: without
#   it the CRT turns "\n" into "\r\n" and ends a read at ^Z
#   (common/windows/binary_mode_windows.cc, in every executable). Standard
#   output and error are put back into text mode for the programs
#   (common/windows/program_entry_windows.cc), as on DOS.
# - Static linking: no DLL beyond the system's.
# - GoogleTest from its sources (Debian's googletest package), built with
#   the cross compiler.
if(TRAKKEL_TESTS AND NOT TARGET GTest::gtest)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  find_path(TRAKKEL_GOOGLETEST_SOURCE CMakeLists.txt PATHS /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH
            NO_DEFAULT_PATH REQUIRED)
  add_subdirectory(${TRAKKEL_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build names its targets GTest::gtest and so on.
endif()

add_compile_definitions(_FILE_OFFSET_BITS=64 NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601)
add_compile_options(-include ${PROJECT_SOURCE_DIR}/common/windows/posix_names.h)
include_directories(BEFORE ${PROJECT_SOURCE_DIR}/common/windows/include)
add_library(trakkel_binary_mode OBJECT ${PROJECT_SOURCE_DIR}/common/windows/binary_mode_windows.cc)
link_libraries(trakkel_binary_mode)
# Every path call on the wide (UTF-16) calls, names taken as UTF-8: the
# link step sends the C runtime's names to common/windows/wide_paths_windows.cc,
# the C++ library's file streams (its fopen) too.
add_library(trakkel_wide_paths OBJECT ${PROJECT_SOURCE_DIR}/common/windows/wide_paths_windows.cc
                                      ${PROJECT_SOURCE_DIR}/common/windows/wide_text_windows.cc)
target_include_directories(trakkel_wide_paths PRIVATE ${PROJECT_SOURCE_DIR})
link_libraries(trakkel_wide_paths)
foreach(name open fopen rename unlink remove rmdir access opendir readdir closedir)
  add_link_options(-Wl,--wrap=${name})
endforeach()

# The tests run under Wine where it is installed: CTest and the test
# discovery start each test binary through build-windows/wine-run.
find_program(TRAKKEL_WINE NAMES wine wine64)
mark_as_advanced(TRAKKEL_WINE)
if(TRAKKEL_WINE)
  set(TRAKKEL_WINEPREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()

# The unit tests about Linux's interfaces, left out here by name.
include(${PROJECT_SOURCE_DIR}/tests/windows.cmake)
