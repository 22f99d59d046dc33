# Pure scene logic: the script, the eye matrices and the generated layouts.
add_library(vell_scene_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SceneScript.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EyeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneLayout.cpp)
target_link_libraries(vell_scene_logic PUBLIC vell_geometry vell_random)

# The scene objects and the per-eye rendering on the GPU.
add_library(vell_scene STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShowShutdown.cpp)
target_link_libraries(vell_scene PUBLIC vell_scene_logic vell_geometry_meshes vell_render vell_shaders vell_device
                      vell_settings)
