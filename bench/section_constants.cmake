tvx_add_bench(bench_section_constants SOURCES ${CMAKE_CURRENT_LIST_DIR}/section_constants_bench.cpp LINK kv_window kv_engine shared_drawing Qt6::Widgets)
