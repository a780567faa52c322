tvx_add_bench(bench_traverse SOURCES ${CMAKE_CURRENT_LIST_DIR}/traverse_bench.cpp LINK tvx_survey tvx_test_kelvast)
