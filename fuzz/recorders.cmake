# Seeds: the first byte picks the model (1 + byte % 24), the rest is a recorder file of it.
tvx_add_fuzzer(fuzz_recorders SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorders_fuzz.cpp LINK tvx_survey
  SEEDS fuzz/seeds/recorders)
