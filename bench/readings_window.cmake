# The readings book window drawing through the real CAD server module (built beside it).
tvx_add_bench(bench_readings_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/readings_window_bench.cpp
              LINK tvx_bench_support tvx_survey_forms tvx_platform_widgets Qt6::Widgets)
if(TARGET kelvast)
  add_dependencies(bench_readings_window kelvast)
endif()
