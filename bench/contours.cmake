tvx_add_bench(bench_contours SOURCES ${CMAKE_CURRENT_LIST_DIR}/contours_bench.cpp LINK tvx_survey)
