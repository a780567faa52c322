tvx_add_bench(bench_mounting SOURCES ${CMAKE_CURRENT_LIST_DIR}/mounting_bench.cpp LINK tvx_bench_support tvx_sections_forms Qt6::Widgets)
