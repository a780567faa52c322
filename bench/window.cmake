tvx_add_bench(bench_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp LINK tvx_bench_support kv_window kv_engine shared_drawing Qt6::Widgets)
