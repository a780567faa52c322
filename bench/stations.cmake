tvx_add_bench(bench_stations SOURCES ${CMAKE_CURRENT_LIST_DIR}/stations_bench.cpp LINK tvx_survey tvx_test_kelvast)
