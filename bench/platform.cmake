# Ini files of hostile shapes: time and peak memory of opening and writing
# back.
add_executable(bench_inifiles ${CMAKE_CURRENT_LIST_DIR}/bench_inifiles.cpp)
target_link_libraries(bench_inifiles PRIVATE brevant_platform)
