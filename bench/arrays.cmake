tvx_add_bench(bench_arrays SOURCES ${CMAKE_CURRENT_LIST_DIR}/arrays_bench.cpp LINK tvx_bench_support kv_window kv_engine shared_drawing Qt6::Widgets)
