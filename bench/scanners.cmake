# LD.EXE and CHKDSK.EXE /V with 1 to all threads against find, bfs and
# fdfind on generated trees (the peers: bench/install-peers).
add_executable(scanners_bench ${CMAKE_CURRENT_LIST_DIR}/scanners_bench.cpp)
add_dependencies(scanners_bench ld_scanner chkdsk_scanner)
target_compile_definitions(scanners_bench PRIVATE PK_LD_EXE="$<TARGET_FILE:ld_scanner>"
                                                  PK_CHKDSK_EXE="$<TARGET_FILE:chkdsk_scanner>")
