tvx_add_bench(bench_recorder_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorder_import_bench.cpp LINK tvx_survey)
