tvx_add_bench(bench_symbols SOURCES ${CMAKE_CURRENT_LIST_DIR}/symbols_bench.cpp LINK tvx_bench_support kv_window kv_engine shared_drawing Qt6::Widgets)
