tvx_add_bench(bench_listing SOURCES ${CMAKE_CURRENT_LIST_DIR}/listing_bench.cpp LINK tvx_alignment)
