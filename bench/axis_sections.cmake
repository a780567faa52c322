tvx_add_bench(bench_axis_sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/axis_sections_bench.cpp LINK tvx_sections)
