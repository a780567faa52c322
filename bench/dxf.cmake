tvx_add_bench(bench_dxf SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_bench.cpp LINK kv_engine shared_drawing)
# dxflib (Debian libdxflib-dev) reads the same file beside the reader: a peer for this
# benchmark alone, linked nowhere else.
find_path(DXFLIB_INCLUDE_DIR dl_dxf.h PATH_SUFFIXES dxflib)
find_library(DXFLIB_LIBRARY dxflib)
if(DXFLIB_INCLUDE_DIR AND DXFLIB_LIBRARY)
  target_include_directories(bench_dxf SYSTEM PRIVATE ${DXFLIB_INCLUDE_DIR})
  target_link_libraries(bench_dxf PRIVATE ${DXFLIB_LIBRARY})
  target_compile_definitions(bench_dxf PRIVATE TVX_HAVE_DXFLIB)
endif()
