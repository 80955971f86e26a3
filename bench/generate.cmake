# The writing phase of GO.BAT against an awk script doing the same.
add_executable(generate_bench ${CMAKE_CURRENT_LIST_DIR}/generate_bench.cpp)
target_link_libraries(generate_bench PRIVATE pkcore)
target_compile_definitions(generate_bench PRIVATE
  PK_AWK_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/generate_go_bat.awk")
