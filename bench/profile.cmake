tvx_add_bench(bench_profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_bench.cpp LINK tvx_bench_support tvx_alignment_forms tvx_test_kelvast Qt6::Widgets)
