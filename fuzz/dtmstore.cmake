# The seeds keep each input that found a fault (a boundary count of 2147483647 overflowed the
# count read after it).
tvx_add_fuzzer(fuzz_dtmstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/dtmstore_fuzz.cpp LINK tvx_terrain
  SEEDS fuzz/seeds/dtmstore)
