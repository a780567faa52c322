tvx_add_fuzzer(fuzz_nrpdictionary
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/nrpdictionary_fuzz.cpp ${PROJECT_SOURCE_DIR}/src/drawing/translator/NRPDictionary.cpp
  LINK tvx_platform Qt6::Core
  SEEDS data/NRP)
target_include_directories(fuzz_nrpdictionary PRIVATE ${PROJECT_SOURCE_DIR}/src/drawing/translator)
