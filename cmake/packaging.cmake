# Install rules and the Debian package: the program in bin/, its manual in
# share/man/man1/, the README and the examples in share/doc/nameconv/.
include(GNUInstallDirs)

if(TARGET nameconv)
  install(TARGETS nameconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The manual and the changelog are written at install time, when the prefix is known.
install(CODE "set(NAMECONV_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(NAMECONV_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(NAMECONV_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_docs.cmake\")")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The licence in the form Debian reads (DEP-5), made from LICENSE so the two never differ.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^MIT License\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${licence}")
string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${holder}")
string(REGEX REPLACE "^Copyright[^\n]*\n\n" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: nameconv\n\n"
  "Files: *\nCopyright: ${holder}\nLicense: Expat\n ${licence}\n")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The file the program must refuse is read-only where it is installed; git keeps no
# such mode, so the rule gives it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN 94LOCKED.DAT PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)

set(CPACK_PACKAGE_NAME nameconv)
set(CPACK_PACKAGE_VENDOR "nameconv developers")
set(NAMECONV_MAINTAINER "nameconv developers <nameconv-dev@example.org>" CACHE STRING
    "The Maintainer field of the .deb")
set(CPACK_PACKAGE_CONTACT "${NAMECONV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player name converter for Valdorik roster files")
# The long description (cpack puts the summary above it), in lines of a control file's width.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "nameconv rewrites the player names of Valdorik baseball roster files,\n"
  "moving the initial after a surname's comma in front of the surname.\n"
  "It runs full-screen in a terminal (type the year, pick a roster in a\n"
  "framed directory picker, by keyboard or mouse), or as a batch over named\n"
  "files or a whole year, with a dry run that shows every change first.\n"
  "A file is only ever replaced whole.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # nameconv_VERSION_ARCH.deb
set(CPACK_GENERATOR DEB)
# The install rules run with DESTDIR and the real prefix, so the manual names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static binary needs no library; a sanitizer build links shared ones, and then
# dpkg-shlibdeps names them.
if(NAMECONV_SANITIZE OR NAMECONV_FUZZ)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
