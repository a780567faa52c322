tvx_add_fuzzer(fuzz_dxf SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_fuzz.cpp LINK shared_drawing
  SEEDS tests/data/dxf ../shared/testdata/dxf)
