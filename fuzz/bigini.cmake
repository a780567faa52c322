tvx_add_fuzzer(fuzz_bigini SOURCES ${CMAKE_CURRENT_LIST_DIR}/bigini_fuzz.cpp LINK tvx_foundation)
