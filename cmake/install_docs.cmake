# Run at install time (after any --prefix or DESTDIR is known): the manual, naming the
# folder its README and examples are installed in, and the changelog, both compressed
# as man and Debian expect (gzip -9n: no name or time stamp, so builds are alike).
# Wants NAMECONV_SOURCE_DIR, NAMECONV_MANDIR and NAMECONV_DOCDIR (relative to the prefix
# or absolute).
foreach(dir MANDIR DOCDIR)
  if(IS_ABSOLUTE "${NAMECONV_${dir}}")
    set(full_${dir} "${NAMECONV_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${NAMECONV_${dir}}")
  endif()
endforeach()

find_program(NAMECONV_GZIP gzip REQUIRED)
function(nameconv_install_gzipped text destination)
  set(target "$ENV{DESTDIR}${destination}")
  get_filename_component(folder "${target}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  string(REGEX REPLACE "\\.gz$" "" plain "${target}")
  file(WRITE "${plain}" "${text}")
  file(REMOVE "${target}")
  execute_process(COMMAND ${NAMECONV_GZIP} -9n "${plain}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${plain} failed")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  message(STATUS "Installing: ${target}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

file(READ "${NAMECONV_SOURCE_DIR}/nameconv.1" manual)
string(REPLACE "/usr/share/doc/nameconv" "${full_DOCDIR}" manual "${manual}")
nameconv_install_gzipped("${manual}" "${full_MANDIR}/man1/nameconv.1.gz")
file(READ "${NAMECONV_SOURCE_DIR}/packaging/changelog" changelog)
nameconv_install_gzipped("${changelog}" "${full_DOCDIR}/changelog.gz")
