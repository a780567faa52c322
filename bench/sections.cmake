tvx_add_bench(bench_sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/sections_bench.cpp LINK tvx_sections)
