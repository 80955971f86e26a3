# The writing of GO.BAT against an awk script doing the same; and the whole
# Create/Update in a terminal against cat | awk and against no display.
add_executable(generate_bench ${CMAKE_CURRENT_LIST_DIR}/generate_bench.cpp)
target_link_libraries(generate_bench PRIVATE pk_driver)
target_compile_definitions(generate_bench PRIVATE
  PK_AWK_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/generate_go_bat.awk")

# pk_bench_pty (the pseudo-terminal session) comes from terminal.cmake.
add_executable(generate_terminal_bench ${CMAKE_CURRENT_LIST_DIR}/generate_terminal_bench.cpp)
target_link_libraries(generate_terminal_bench PRIVATE pk_driver pk_bench_pty)
target_compile_definitions(generate_terminal_bench PRIVATE
  PK_AWK_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/generate_go_bat.awk")
add_dependencies(generate_terminal_bench pathkite)
# The listing of a real tree comes from LD.EXE.
add_dependencies(generate_bench ld_scanner)
target_compile_definitions(generate_bench PRIVATE PK_LD_EXE="$<TARGET_FILE:ld_scanner>")
