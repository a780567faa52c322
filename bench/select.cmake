tvx_add_bench(bench_select SOURCES ${CMAKE_CURRENT_LIST_DIR}/select_bench.cpp LINK kv_engine shared_drawing Qt6::Gui)
