tvx_add_bench(bench_volumes SOURCES ${CMAKE_CURRENT_LIST_DIR}/volumes_bench.cpp LINK tvx_sections)
