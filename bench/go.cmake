# The go command's jump and completion, and GO NAME through doscmd, on large
# GO.BAT files, against grep finding the same label line.
add_executable(go_bench ${CMAKE_CURRENT_LIST_DIR}/go_bench.cpp)
add_dependencies(go_bench pathkite doscmd)
target_compile_definitions(go_bench PRIVATE PK_BUILD_DIR="${CMAKE_BINARY_DIR}")
