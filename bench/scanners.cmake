# LD.EXE against find on a generated tree of 100,000 directories.
add_executable(scanners_bench ${CMAKE_CURRENT_LIST_DIR}/scanners_bench.cpp)
add_dependencies(scanners_bench ld_scanner)
target_compile_definitions(scanners_bench PRIVATE PK_LD_EXE="$<TARGET_FILE:ld_scanner>")
