tvx_add_bench(bench_print SOURCES ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp LINK tvx_bench_support kv_window kv_engine shared_drawing Qt6::Widgets Qt6::PrintSupport)
