# go NAME for a label whose first blocks have gone since the scan (a
# deleted project), against ls -d looking at the same directories.
add_executable(go_gone_bench ${CMAKE_CURRENT_LIST_DIR}/go_gone_bench.cpp)
add_dependencies(go_gone_bench pathkite)
target_compile_definitions(go_gone_bench PRIVATE PK_BUILD_DIR="${CMAKE_BINARY_DIR}")
