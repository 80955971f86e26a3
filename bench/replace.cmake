# The syncs of a replaced GO.BAT against the same writing phase without them.
add_executable(replace_bench ${CMAKE_CURRENT_LIST_DIR}/replace_bench.cpp)
target_link_libraries(replace_bench PRIVATE pk_driver)
