# How every target of the project is declared.
#
#   trakkel_warnings           the warning flags, linked by every target of ours
#   trakkel_unit_tests(NAME name SOURCES files... LINK libraries...)
#                              one GoogleTest binary registered with CTest
#   trakkel_program(NAME executable LIBRARY library
#                   SOURCES files... MAIN file [LINK libraries...]
#                   [TESTS files...] [MAN page])
#                              a program: its code as a static library (so
#                              the unit tests drive every function), a thin
#                              main linked against it, its unit tests, and
#                              what `cmake --install` and the package carry
#                              (the executable in bin, its manual page in
#                              man1)
#
# Every program declared so is listed in the global properties
# TRAKKEL_PROGRAMS and TRAKKEL_MAN_PAGES: the end-to-end tests depend on all
# of them, and the install and package check expects exactly those files.

add_library(trakkel_warnings INTERFACE)
target_compile_options(trakkel_warnings INTERFACE -Wall -Wextra)
# GCC 12 at -O3 warns of an overlap in its own std::string code for every
# "text" + string (GCC bug 105651); the warning says nothing about ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(trakkel_warnings INTERFACE -Wno-restrict)
endif()
if(TRAKKEL_WERROR)
  target_compile_options(trakkel_warnings INTERFACE -Werror)
endif()

# The programs carry their C++ runtime: reading a 1.44 MB disk is so short
# that loading the shared libstdc++ takes a quarter of the run, and the
# binaries then need nothing but libc. (A sanitizer build links the
# sanitizer's own runtime; a static build links everything in anyway.)
set(TRAKKEL_OWN_RUNTIME OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT TRAKKEL_SANITIZE AND NOT TRAKKEL_STATIC)
  set(TRAKKEL_OWN_RUNTIME ON)
endif()

function(trakkel_unit_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "SOURCES;LINK")
  if(NOT TRAKKEL_TESTS)
    return()
  endif()
  # The Windows build leaves out the tests of Linux's interfaces, by file
  # and by name (tests/windows.cmake).
  set(filter "")
  if(WIN32)
    cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${PROJECT_SOURCE_DIR}
               OUTPUT_VARIABLE folder)
    foreach(source ${arg_SOURCES})
      if("${folder}/${source}" IN_LIST TRAKKEL_LINUX_ONLY_TEST_FILES)
        list(REMOVE_ITEM arg_SOURCES ${source})
      endif()
    endforeach()
    if(TRAKKEL_LINUX_ONLY_TESTS)
      list(JOIN TRAKKEL_LINUX_ONLY_TESTS ":" excluded)
      set(filter TEST_FILTER -${excluded})
    endif()
    # Drive A: mapped in the Wine prefix first (drives/CMakeLists.txt).
    list(APPEND filter PROPERTIES FIXTURES_REQUIRED windows_drive_a)
  endif()
  add_executable(${arg_NAME} ${arg_SOURCES})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LINK} trakkel_test_support trakkel_warnings
                                            GTest::gtest_main)
  gtest_discover_tests(${arg_NAME} ${filter} DISCOVERY_TIMEOUT 600)
endfunction()

function(trakkel_program)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;LIBRARY;MAIN;MAN" "SOURCES;LINK;TESTS")
  foreach(required NAME LIBRARY MAIN SOURCES)
    if(NOT arg_${required})
      message(FATAL_ERROR "trakkel_program: ${required} is missing")
    endif()
  endforeach()

  add_library(${arg_LIBRARY} STATIC ${arg_SOURCES})
  target_link_libraries(${arg_LIBRARY} PUBLIC ${arg_LINK} PRIVATE trakkel_warnings)

  add_executable(${arg_NAME} ${arg_MAIN})
  target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBRARY} trakkel_warnings)
  if(TRAKKEL_OWN_RUNTIME)
    target_link_options(${arg_NAME} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(WIN32)
    # wmain before main: the arguments in UTF-8, the standard streams' modes
    # (common/windows/program_entry_windows.cc).
    target_compile_definitions(${arg_NAME} PRIVATE main=TrakkelMain)
    target_sources(${arg_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/common/windows/program_entry_windows.cc)
    target_link_libraries(${arg_NAME} PRIVATE trakkel_common)
    target_link_options(${arg_NAME} PRIVATE -municode)
  endif()

  # The Windows zip has the programs at its top, the manual pages as text.
  if(WIN32)
    install(TARGETS ${arg_NAME} RUNTIME DESTINATION .)
  else()
    install(TARGETS ${arg_NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY TRAKKEL_PROGRAMS ${arg_NAME})
  if(arg_MAN)
    cmake_path(ABSOLUTE_PATH arg_MAN)
    if(NOT WIN32)
      install(FILES ${arg_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    set_property(GLOBAL APPEND PROPERTY TRAKKEL_MAN_PAGES ${arg_MAN})
  endif()

  if(arg_TESTS)
    # imager/ holds trakkel: its unit tests are imager_tests.
    get_filename_component(directory ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    trakkel_unit_tests(NAME ${directory}_tests SOURCES ${arg_TESTS} LINK ${arg_LIBRARY})
  endif()
endfunction()
