tvx_add_fuzzer(fuzz_recorders SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorders_fuzz.cpp LINK tvx_survey)
