tvx_add_bench(bench_navigator SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigator_bench.cpp LINK kv_engine Qt6::Gui)
