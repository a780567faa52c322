tvx_add_bench(bench_composites SOURCES ${CMAKE_CURRENT_LIST_DIR}/composites_bench.cpp LINK kv_engine shared_drawing Qt6::Gui)
