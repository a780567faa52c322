tvx_add_bench(bench_network SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_bench.cpp LINK tvx_sections)
