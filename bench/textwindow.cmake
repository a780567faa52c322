tvx_add_bench(bench_textwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/textwindow_bench.cpp LINK tvx_shell Qt6::Widgets)
