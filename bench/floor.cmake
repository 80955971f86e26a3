# The floor of a walk (open, read entries, close per directory) and the
# scanners and their peers against it, warm and cold.
add_executable(floor_walker ${CMAKE_CURRENT_LIST_DIR}/floor_walker.cpp)
add_executable(floor_bench ${CMAKE_CURRENT_LIST_DIR}/floor_bench.cpp)
add_dependencies(floor_bench floor_walker ld_scanner chkdsk_scanner)
target_compile_definitions(floor_bench PRIVATE PK_FLOOR_WALKER="$<TARGET_FILE:floor_walker>"
                                               PK_LD_EXE="$<TARGET_FILE:ld_scanner>"
                                               PK_CHKDSK_EXE="$<TARGET_FILE:chkdsk_scanner>")
