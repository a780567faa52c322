# Shared build helpers: one static (PIC) library per layer, one test executable per layer.
#
# Sources are collected from the layer's folders so that adding a unit needs no edit here;
# CONFIGURE_DEPENDS makes the build notice new files.

function(tvx_collect out)
  set(srcs)
  foreach(d IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.ui)
    list(APPEND srcs ${found})
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# tvx_add_layer(name DIRS <folders> LINK <targets>)
function(tvx_add_layer name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  tvx_collect(srcs ${ARG_DIRS})
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    # A layer whose units are not written yet still exists for its dependants.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()

# tvx_add_test(test_name DIRS <folders under tests/> LINK <targets> [GUI] [LOCALE_RERUN])
#   GUI           the test main creates a QApplication (offscreen platform)
#   LOCALE_RERUN  every test is registered a second time under a comma-decimal locale
function(tvx_add_test name)
  cmake_parse_arguments(ARG "GUI;LOCALE_RERUN" "" "DIRS;LINK" ${ARGN})
  tvx_collect(srcs ${ARG_DIRS})
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h)$")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tvx_test_support_gui)
  else()
    target_link_libraries(${name} PRIVATE tvx_test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock)
  # Fixture folders are compiled into the test support (TVX_TESTS_DIR); the environment only
  # carries the locale, one variable, since gtest_discover_tests splits list values apart.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 300)
  if(ARG_LOCALE_RERUN)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "it_IT."
      PROPERTIES ENVIRONMENT "LC_ALL=it_IT.UTF-8" TIMEOUT 300)
  endif()
endfunction()
