tvx_add_bench(structural_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/structural_export_bench.cpp LINK tvx_shell)
