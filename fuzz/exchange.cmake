tvx_add_fuzzer(fuzz_exchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/exchange_fuzz.cpp LINK tvx_foundation
  SEEDS tests/data/exchange ../shared/testdata/recorders)
