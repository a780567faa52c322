# The leftovers of killed saves read as hostile input: the journal's decoder, the family marker's
# decoder, and the tidy of a folder holding both.
tvx_add_fuzzer(fuzz_journal SOURCES ${CMAKE_CURRENT_LIST_DIR}/leftovers_fuzz.cpp LINK tvx_platform SEEDS fuzz/seeds/journal)
target_compile_definitions(fuzz_journal PRIVATE TVX_FUZZ_LEFTOVER=1)
tvx_add_fuzzer(fuzz_marker SOURCES ${CMAKE_CURRENT_LIST_DIR}/leftovers_fuzz.cpp LINK tvx_platform SEEDS fuzz/seeds/marker)
target_compile_definitions(fuzz_marker PRIVATE TVX_FUZZ_LEFTOVER=2)
tvx_add_fuzzer(fuzz_tidy SOURCES ${CMAKE_CURRENT_LIST_DIR}/leftovers_fuzz.cpp LINK tvx_platform SEEDS fuzz/seeds/tidy)
target_compile_definitions(fuzz_tidy PRIVATE TVX_FUZZ_LEFTOVER=3)
