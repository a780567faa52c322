tvx_add_bench(bench_porte SOURCES ${CMAKE_CURRENT_LIST_DIR}/porte_bench.cpp LINK tvx_bench_support tvx_survey_forms Qt6::Widgets)
