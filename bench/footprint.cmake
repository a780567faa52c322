tvx_add_bench(bench_footprint SOURCES ${CMAKE_CURRENT_LIST_DIR}/footprint_bench.cpp LINK tvx_sections_forms tvx_test_kelvast Qt6::Widgets)
