tvx_add_bench(bench_vertex SOURCES ${CMAKE_CURRENT_LIST_DIR}/vertex_bench.cpp LINK tvx_alignment_forms tvx_test_kelvast tvx_test_engine)
