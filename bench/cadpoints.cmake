tvx_add_bench(bench_cadpoints SOURCES ${CMAKE_CURRENT_LIST_DIR}/cadpoints_bench.cpp LINK tvx_bench_support kv_engine kv_api tvx_platform_widgets Qt6::Widgets)
if(TARGET kelvast)
  add_dependencies(bench_cadpoints kelvast)
endif()
