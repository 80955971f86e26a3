# The main menu in a pseudo-terminal: idle processor use against an idle
# less, and the time to the drawn menu against tput clear and one line.
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_VTERM REQUIRED IMPORTED_TARGET vterm)
add_library(pk_bench_pty STATIC ${CMAKE_SOURCE_DIR}/tests/e2e/pty_session.cpp
                                ${CMAKE_SOURCE_DIR}/tests/support/temp_dir.cpp
                                ${CMAKE_SOURCE_DIR}/tests/support/screen_text.cpp
                                ${CMAKE_SOURCE_DIR}/tests/support/pseudo_terminal.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/menu_session.cpp)
target_include_directories(pk_bench_pty PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(pk_bench_pty PUBLIC PK_BUILD_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(pk_bench_pty PUBLIC pk_dos PkgConfig::BENCH_VTERM GTest::gtest util)
foreach(bench menu_idle_bench menu_start_bench)
  add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp)
  target_link_libraries(${bench} PRIVATE pk_bench_pty)
  add_dependencies(${bench} pathkite)
endforeach()
