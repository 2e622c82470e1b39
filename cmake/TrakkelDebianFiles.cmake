# Run by cpack after the install into the package's staging tree and before
# the package is made (CPACK_PRE_BUILD_SCRIPTS): turns the plain install into
# what Debian's policy asks of a package. gzip -n keeps no name or time
# stamp, so the same sources give the same package.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
if(NOT IS_DIRECTORY ${usr})
  message(FATAL_ERROR "TrakkelDebianFiles: no staging tree at ${usr}")
endif()

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "TrakkelDebianFiles: gzip ${file} failed")
  endif()
endfunction()

file(GLOB pages ${usr}/share/man/man1/*.1)
foreach(page ${pages})
  gzip_in_place(${page})
endforeach()

set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_TRAKKEL_DOCS}/copyright ${CPACK_TRAKKEL_DOCS}/changelog
     DESTINATION ${doc}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_in_place(${doc}/changelog)

# A static build (TRAKKEL_STATIC) links statically on purpose: for a rescue
# system without a C library of its own. lintian is told so.
if(CPACK_TRAKKEL_STATIC)
  set(overrides ${usr}/share/lintian/overrides)
  file(MAKE_DIRECTORY ${overrides})
  file(WRITE ${overrides}/${CPACK_PACKAGE_NAME}
       "# Linked statically on purpose, for rescue systems (TRAKKEL_STATIC).\n"
       "${CPACK_PACKAGE_NAME}: statically-linked-binary\n")
endif()
