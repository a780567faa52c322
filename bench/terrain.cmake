find_package(CGAL REQUIRED)
tvx_add_bench(bench_terrain SOURCES ${CMAKE_CURRENT_LIST_DIR}/terrain_bench.cpp LINK tvx_terrain tvx_test_kelvast CGAL::CGAL)
