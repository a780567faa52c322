tvx_add_bench(bench_measure SOURCES ${CMAKE_CURRENT_LIST_DIR}/measure_bench.cpp LINK tvx_bench_support kv_window kv_engine shared_drawing Qt6::Widgets)
