tvx_add_bench(bench_bigini SOURCES ${CMAKE_CURRENT_LIST_DIR}/bigini_bench.cpp LINK tvx_foundation)
