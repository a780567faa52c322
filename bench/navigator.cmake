tvx_add_bench(bench_navigator SOURCES ${CMAKE_CURRENT_LIST_DIR}/navigator_bench.cpp LINK kv_window kv_engine Qt6::Widgets Qt6::OpenGLWidgets)
