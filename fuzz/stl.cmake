tvx_add_fuzzer(fuzz_stl SOURCES ${CMAKE_CURRENT_LIST_DIR}/stl_fuzz.cpp LINK kv_engine
  SEEDS ../shared/testdata/stl)
