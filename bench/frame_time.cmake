# kwo-frame-time: the frame pass back to back, in every build of the module
# (natively and in the 32-bit Windows build), for tools/wine_bench.sh.
add_executable(kwo-frame-time ${CMAKE_CURRENT_LIST_DIR}/frame_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_times.cpp)
target_link_libraries(kwo-frame-time PRIVATE orx_core kwo_client orx_flags)
set_target_properties(kwo-frame-time PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORX_MODULE_DIR})
add_dependencies(kwo-frame-time orx_module)
