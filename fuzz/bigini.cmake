tvx_add_fuzzer(fuzz_bigini SOURCES ${CMAKE_CURRENT_LIST_DIR}/bigini_fuzz.cpp LINK tvx_foundation
  SEEDS tests/data/bigini tests/data/shell data/terravox.INI)
