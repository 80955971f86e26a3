# go NAME and its next for a label of 10,000 blocks on a GO.BAT of 1,000,000
# blocks against grep -m1; the chooser's filtering against fzf --filter, and
# its memory.
add_executable(go_next_bench ${CMAKE_CURRENT_LIST_DIR}/go_next_bench.cpp)
target_link_libraries(go_next_bench PRIVATE pk_jump)
add_dependencies(go_next_bench pathkite)
target_compile_definitions(go_next_bench PRIVATE PK_BUILD_DIR="${CMAKE_BINARY_DIR}")
