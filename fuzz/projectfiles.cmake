# One reader of project files per target, the same source: settings (.TOP), points (.ENQ),
# sections (.SEZ), grade lines (.LIV) and axes (.POL). The seeds hold a valid file of each kind
# and one whose counts reach far beyond its lines.
set(_tvx_project_kinds top enq sez liv pol)
set(_tvx_project_kind_number 1)
foreach(kind IN LISTS _tvx_project_kinds)
  tvx_add_fuzzer(fuzz_${kind} SOURCES ${CMAKE_CURRENT_LIST_DIR}/projectfiles_fuzz.cpp
    LINK tvx_shell tvx_survey tvx_sections tvx_alignment tvx_foundation
    SEEDS fuzz/seeds/${kind})
  target_compile_definitions(fuzz_${kind} PRIVATE TVX_FUZZ_KIND=${_tvx_project_kind_number})
  math(EXPR _tvx_project_kind_number "${_tvx_project_kind_number} + 1")
endforeach()
