tvx_add_bench(bench_engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp LINK kv_engine shared_drawing Qt6::Gui)
