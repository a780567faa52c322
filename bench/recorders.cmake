tvx_add_bench(bench_recorders SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorders_bench.cpp LINK tvx_survey)
