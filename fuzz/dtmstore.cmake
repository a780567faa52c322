tvx_add_fuzzer(fuzz_dtmstore SOURCES ${CMAKE_CURRENT_LIST_DIR}/dtmstore_fuzz.cpp LINK tvx_terrain)
