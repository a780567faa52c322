tvx_add_bench(bench_alignment SOURCES ${CMAKE_CURRENT_LIST_DIR}/alignment_bench.cpp LINK tvx_alignment)
