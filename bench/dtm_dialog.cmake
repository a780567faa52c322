# The terrain model dialog drawing through the real CAD server module (built beside it).
tvx_add_bench(bench_dtm_dialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/dtm_dialog_bench.cpp
              LINK tvx_bench_support tvx_shell tvx_terrain_forms tvx_survey_forms tvx_platform_widgets Qt6::Widgets)
if(TARGET kelvast)
  add_dependencies(bench_dtm_dialog kelvast)
endif()
