# The tests of a Windows cross build: GoogleTest from Debian's source (googletest
# package: /usr/src/googletest), the portable test folders and the backend's own,
# each test program one CTest test run under wine (starting wine once per case would
# cost far more than the cases).
set(NAMECONV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
if(NOT EXISTS ${NAMECONV_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${NAMECONV_GTEST_SOURCE} (Debian package googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${NAMECONV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -Wno-error)
target_compile_options(gtest_main PRIVATE -Wno-error)
# googletest names its targets GTest::gtest and GTest::gtest_main itself.
# Static, so that the test programs need no DLL beside them under wine.
link_libraries(-static)

set(NAMECONV_CROSS_TEST_FOLDERS app folder_contract picker platform runtime screen whole_run windows)

function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_prefix)
endfunction()

add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-run --prepare)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
