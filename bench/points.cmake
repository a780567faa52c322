tvx_add_bench(bench_points SOURCES ${CMAKE_CURRENT_LIST_DIR}/points_bench.cpp LINK tvx_survey tvx_terrain tvx_test_kelvast)
