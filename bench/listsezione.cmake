tvx_add_bench(bench_listsezione SOURCES ${CMAKE_CURRENT_LIST_DIR}/listsezione_bench.cpp LINK tvx_foundation)
