tvx_add_bench(bench_grade SOURCES ${CMAKE_CURRENT_LIST_DIR}/grade_bench.cpp LINK tvx_alignment_forms tvx_test_kelvast Qt6::Widgets)
