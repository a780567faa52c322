tvx_add_fuzzer(fuzz_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_fuzz.cpp LINK shared_drawing
  SEEDS tests/data/drawing data/terravox.DIS data/terravox.WCP data/terravox.SIM)
