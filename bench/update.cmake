# pathkite --update against the menu's Create/Update on the same tree.
# pk_bench_pty (the pseudo-terminal session) comes from terminal.cmake.
add_executable(update_bench ${CMAKE_CURRENT_LIST_DIR}/update_bench.cpp)
target_link_libraries(update_bench PRIVATE pk_bench_pty)
add_dependencies(update_bench pathkite ld_scanner)
