# The Windows package: cpack -G ZIP in build-windows, a zip of one folder
# with the five .exe files, the README and the manual pages as plain text
# (CR LF, as Notepad and type show them best), and the copyright file.
# The manual pages are made into text on the build machine with groff
# (cmake/windows-text.sh).
find_program(TRAKKEL_GROFF groff REQUIRED)
mark_as_advanced(TRAKKEL_GROFF)
get_property(man_pages GLOBAL PROPERTY TRAKKEL_MAN_PAGES)
set(texts "")
foreach(page ${man_pages})
  get_filename_component(name ${page} NAME_WE)
  set(text ${PROJECT_BINARY_DIR}/package-texts/${name}.txt)
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package-texts
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/windows-text.sh man ${page} ${text} ${TRAKKEL_GROFF}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND texts ${text})
endforeach()
set(readme ${PROJECT_BINARY_DIR}/package-texts/README.txt)
add_custom_command(
  OUTPUT ${readme}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/package-texts
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/windows-text.sh plain ${PROJECT_SOURCE_DIR}/README.md
          ${readme}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md
  VERBATIM)
add_custom_target(package_texts ALL DEPENDS ${texts} ${readme})
install(FILES ${readme} ${texts} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME COPYRIGHT.txt)

set(CPACK_PACKAGE_NAME trakkel-tools)
set(CPACK_PACKAGE_VENDOR "Trakkel tools")
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/demo-out/")
include(CPack)
