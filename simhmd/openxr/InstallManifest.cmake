# Run by `cmake --install` (and cpack): writes the runtime's manifest for the
# prefix being installed into, with the library's path relative to the
# manifest, so the installed tree works wherever it is unpacked or moved.
# The install only puts the manifest in place; choosing it as the active
# runtime is the user's (README, Install).
#   vell_manifest_template, vell_library_name, vell_staging: from the build;
#   vell_library_dir, vell_manifest_dir: GNUInstallDirs' folders, relative to
#   the prefix unless given absolute.
foreach(kind library manifest)
  if(IS_ABSOLUTE "${vell_${kind}_dir}")
    set(${kind}_folder "${vell_${kind}_dir}")
  else()
    set(${kind}_folder "${CMAKE_INSTALL_PREFIX}/${vell_${kind}_dir}")
  endif()
endforeach()
file(RELATIVE_PATH library_path "${manifest_folder}" "${library_folder}/${vell_library_name}")
# The loader takes a path without a slash as a name to search the system's
# library path for, not as a file beside the manifest.
if(NOT library_path MATCHES "/")
  set(library_path "./${library_path}")
endif()
# Written in the build tree first, in a folder for this destination (installs into
# different places may run at once: cpack's, the tests'), then installed as
# every other file is, so that it is listed in install_manifest.txt.
string(MD5 destination "$ENV{DESTDIR}${manifest_folder}")
set(written "${vell_staging}/${destination}/vell-openxr-runtime.json")
configure_file("${vell_manifest_template}" "${written}" @ONLY)
file(INSTALL DESTINATION "${manifest_folder}" TYPE FILE FILES "${written}")
file(REMOVE_RECURSE "${vell_staging}/${destination}")
