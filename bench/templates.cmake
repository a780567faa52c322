tvx_add_bench(bench_templates SOURCES ${CMAKE_CURRENT_LIST_DIR}/templates_bench.cpp LINK tvx_sections)
