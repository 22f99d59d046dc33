# The two programs: one source, one headset session each.
if(TARGET vell_scene AND TARGET vell_audio AND TARGET vell_song AND TARGET vell_bank)
  add_executable(demo_ovr ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
  target_compile_definitions(demo_ovr PRIVATE VELL_HEADSET_LIBOVR=1)
  target_link_libraries(demo_ovr PRIVATE vell_scene vell_libovr_session vell_audio vell_song vell_bank)

  add_executable(demo_openvr ${CMAKE_CURRENT_LIST_DIR}/Main.cpp)
  target_compile_definitions(demo_openvr PRIVATE VELL_HEADSET_OPENVR=1)
  target_link_libraries(demo_openvr PRIVATE vell_scene vell_openvr_session vell_audio vell_song vell_bank)
else()
  message(STATUS "programs: waiting for the scene, the music, the song and the bank")
endif()
