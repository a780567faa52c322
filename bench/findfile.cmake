tvx_add_bench(bench_findfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/findfile_bench.cpp LINK tvx_shell)
