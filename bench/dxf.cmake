tvx_add_bench(bench_dxf SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_bench.cpp LINK kv_engine shared_drawing)
