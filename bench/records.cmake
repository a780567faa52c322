tvx_add_bench(bench_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_bench.cpp LINK kv_engine shared_drawing)
