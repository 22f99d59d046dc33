# The three programs: one source, one headset session each.
# vell_gsm is linked directly, not through a static library: its object that
# installs the GSM decoder is referenced by nothing and would be dropped, and
# the GSM-sampled machines would be silent.
# What every program does around the show: arguments, stop signals, last guard.
add_library(vell_program_entry STATIC ${CMAKE_CURRENT_LIST_DIR}/ProgramEntry.cpp
            ${CMAKE_CURRENT_LIST_DIR}/StopSignals.cpp)
target_link_libraries(vell_program_entry PUBLIC vell_settings vell_cli PRIVATE vell_os vell_window)

add_executable(demo_ovr ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
target_compile_definitions(demo_ovr PRIVATE VELL_HEADSET_LIBOVR=1)
target_link_libraries(demo_ovr PRIVATE vell_scene vell_libovr_session vell_audio vell_song vell_bank vell_gsm
                      vell_program_entry)

add_executable(demo_openvr ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
target_compile_definitions(demo_openvr PRIVATE VELL_HEADSET_OPENVR=1)
target_link_libraries(demo_openvr PRIVATE vell_scene vell_openvr_session vell_audio vell_song vell_bank vell_gsm
                      vell_program_entry)

add_executable(demo_openxr ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
target_compile_definitions(demo_openxr PRIVATE VELL_HEADSET_OPENXR=1)
target_link_libraries(demo_openxr PRIVATE vell_scene vell_openxr_session vell_audio vell_song vell_bank vell_gsm
                      vell_program_entry)
