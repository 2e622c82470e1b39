# The Debian package: cpack -G DEB in the build directory. It holds what
# `cmake --install` puts under /usr (each trakkel_program()'s executable and
# manual page), made into what Debian's policy asks of a package: stripped
# executables, gzipped manual pages, and /usr/share/doc/trakkel-tools with
# the machine-readable copyright file and the changelog
# (cmake/TrakkelDebianFiles.cmake does that in the package's staging tree,
# so a plain install stays as it was). mtools is recommended, not required:
# only trakkel's copy step onto FAT diskettes uses it.
set(CPACK_PACKAGE_NAME trakkel-tools)
set(CPACK_PACKAGE_VENDOR "Trakkel tools")
set(CPACK_PACKAGE_CONTACT "Trakkel tools maintainers <trakkel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "read and write Macintosh 1.44 MB HD diskettes as image files")
set(CPACK_PACKAGE_DESCRIPTION
    "Four console programs for Macintosh 1.44 MB HD diskettes in a PC drive:
trakkel reads a diskette into a raw image or a DiskCopy 4.2 image in
MacBinary II, cuts it into parts for smaller diskettes and copies them onto
FAT diskettes, and writes an image back onto a diskette; morfex converts
between the two image forms; zelbrin splits any file across diskettes and
joins the parts again; trakkel-rescue reads a damaged diskette with retries,
keeps a map of what is read in GNU ddrescue's format, and fills the gaps
from another drive in a later run.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS mtools)
find_program(TRAKKEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(TRAKKEL_DPKG_SHLIBDEPS)
if(TRAKKEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(TRAKKEL_OWN_RUNTIME)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
elseif(NOT TRAKKEL_STATIC)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()
find_program(TRAKKEL_DPKG_DEB dpkg-deb)
mark_as_advanced(TRAKKEL_DPKG_DEB)
if(TRAKKEL_DPKG_DEB)
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR TGZ)
endif()
# Read by TrakkelDebianFiles.cmake when cpack runs it (cpack sees only
# variables named CPACK_*).
set(CPACK_TRAKKEL_DOCS ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_TRAKKEL_STATIC ${TRAKKEL_STATIC})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/TrakkelDebianFiles.cmake)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/demo-out/")
include(CPack)

# The check of `cmake --install` and of the Debian package (not in the
# Windows build) gets the programs and
# manual pages that trakkel_program() declared.
if(TRAKKEL_TESTS AND NOT WIN32)
  get_property(programs GLOBAL PROPERTY TRAKKEL_PROGRAMS)
  get_property(man_pages GLOBAL PROPERTY TRAKKEL_MAN_PAGES)
  string(JOIN " " programs ${programs})
  string(JOIN " " man_pages ${man_pages})
  add_test(NAME install_and_package
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package_test.sh ${PROJECT_BINARY_DIR}
                   "${programs}" "${man_pages}")
endif()
