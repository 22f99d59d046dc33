# A Windows cross build runs its build-time tools and its tests under Wine,
# through a script that knows this build's sysroot and Wine prefix.
set(VELL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name OUTPUT_VARIABLE VELL_MINGW_LIBGCC
                OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(VELL_MINGW_RUNTIME "${VELL_MINGW_LIBGCC}" DIRECTORY)
set(VELL_WINE_PATH)
foreach(dir ${VELL_WIN_SYSROOT}/bin ${VELL_MINGW_RUNTIME} /usr/${VELL_MINGW}/lib)
  string(REPLACE "/" "\\" dir "Z:${dir}")
  string(APPEND VELL_WINE_PATH "${dir}\;")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
               WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# Tests are listed when ctest starts, not after each link: a build then runs
# nothing under Wine but its own tools.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
