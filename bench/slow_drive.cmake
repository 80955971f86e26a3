# LD.EXE at 1, 4, 16 and 64 threads against find on a drive whose every
# directory read answers late: the tests' FUSE file system (libfuse3-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(PK_BENCH_FUSE3 IMPORTED_TARGET fuse3)
if(PK_BENCH_FUSE3_FOUND)
  if(NOT TARGET pk_stalling_fs)
    add_executable(pk_stalling_fs ${CMAKE_SOURCE_DIR}/tests/support/fuse/stalling_fs.cpp)
    target_link_libraries(pk_stalling_fs PRIVATE PkgConfig::PK_BENCH_FUSE3 Threads::Threads)
  endif()
  add_executable(slow_drive_bench ${CMAKE_CURRENT_LIST_DIR}/slow_drive_bench.cpp
                                  ${CMAKE_SOURCE_DIR}/tests/support/stalling_fs.cpp)
  target_include_directories(slow_drive_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(slow_drive_bench ld_scanner pk_stalling_fs)
  target_compile_definitions(slow_drive_bench PRIVATE PK_LD_EXE="$<TARGET_FILE:ld_scanner>"
                                                      PK_STALLING_FS="$<TARGET_FILE:pk_stalling_fs>")
endif()
