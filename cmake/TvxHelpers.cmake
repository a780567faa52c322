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

# Unity builds: a layer library or test executable compiles its files in batches of
# TVX_UNITY_BATCH, each batch one translation unit, so the headers (and the precompiled header,
# whose loading costs 4-5 s of CPU a unit) are read once per batch instead of once per file.
# The files of a batch share one translation unit, so two files of a target that both define the
# same name at file scope (in an anonymous namespace or `static`: a `kPi`, a `tr()` helper)
# clash. Such a file is kept out of the batches in its folder's CMakeLists.txt (or
# tests/CMakeLists.txt) with
#   tvx_unity_skip(<files>)
# a whole target with tvx_add_layer/tvx_add_test(... NO_UNITY). The lists keep every target free
# of clashes as a whole, not only batch by batch, so a file added later that shifts the batch
# boundaries cannot make two old files meet. `-DTVX_UNITY_BATCH=0` (one batch per target) shows
# every clash of a new file at once; `-DTVX_UNITY=OFF` builds every file alone.
option(TVX_UNITY "Compile the files of each library and test executable in batches" ON)
set(TVX_UNITY_BATCH 8 CACHE STRING "Files per batch of a unity build (0: the whole target)")

function(tvx_use_unity target)
  if(TVX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TVX_UNITY_BATCH})
  endif()
endfunction()

# tvx_unity_skip(<files>): files (relative to the calling CMakeLists.txt) compiled alone.
function(tvx_unity_skip)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tvx_add_layer(name DIRS <folders> LINK <targets> [NO_UNITY])
function(tvx_add_layer name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DIRS;LINK" ${ARGN})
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
  tvx_use_pch(${name} LINK ${ARG_LINK})
  if(NOT ARG_NO_UNITY)
    tvx_use_unity(${name})
  endif()
endfunction()

# Seconds a test suite may run (all its tests in one process, under the sanitizers too).
set(TVX_TEST_SUITE_TIMEOUT 900 CACHE STRING "Seconds a gtest suite may run")
# How many gtest suites of a test executable one ctest test runs in one process
# (cmake/TvxGTestSuites.cmake): 1, or groups of n (both presets take 4: a process's start, and
# under the sanitizers its leak check at exit, cost more than most suites), 0 every suite of the
# executable.
# Groups are allowed TVX_TEST_GROUP_TIMEOUT.
set(TVX_TEST_SUITES_PER_PROCESS 1 CACHE STRING "gtest suites one ctest test runs (0: the whole executable)")
# TVX_TEST_SUITES_PER_PROCESS_<test executable>, where set, takes its place for that executable
# (a preset runs the executables whose tests are cheap whole: their processes' starts cost
# more than their tests).
set(TVX_TEST_GROUP_TIMEOUT 1800 CACHE STRING "Seconds a group of gtest suites may run")
# Seconds each ctest test took in a run on two cores (scripts/test-costs.sh writes the table): its
# COST, so that ctest starts the longest first (cmake/TvxGTestSuites.cmake; tests/CMakeLists.txt
# for the tests it adds itself). Each preset names the table of its own tree.
set(TVX_TEST_COSTS "" CACHE FILEPATH "Table of the tests' seconds, their ctest COST (empty: none)")

# tvx_add_test(test_name DIRS <folders under tests/> LINK <targets> [GUI] [LOCALE_RERUN] [NO_UNITY]
#              [ALONE <Suite.Test>...])
#   GUI           the test main creates a QApplication (offscreen platform)
#   LOCALE_RERUN  every test is registered a second time under a comma-decimal locale
#   NO_UNITY      compile every test file alone (see TVX_UNITY)
#   ALONE         tests that need a process of their own (state the process keeps once set, such
#                 as the print system's server); the rest of their suite runs without them
function(tvx_add_test name)
  cmake_parse_arguments(ARG "GUI;LOCALE_RERUN;NO_UNITY" "" "DIRS;LINK;ALONE" ${ARGN})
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
  if(ARG_GUI)
    tvx_use_pch(${name} TEST LINK Qt6::Widgets)
  else()
    tvx_use_pch(${name} TEST LINK ${ARG_LINK} tvx_test_support)
  endif()
  if(NOT ARG_NO_UNITY)
    tvx_use_unity(${name})
  endif()
  # Fixture folders are compiled into the test support (TVX_TESTS_DIR). One ctest test per test
  # suite (cmake/TvxGTestSuites.cmake): a process per test spent more time starting Qt, the CAD
  # engine and the sanitizers than running the tests.
  set(runs "=C.UTF-8")
  if(ARG_LOCALE_RERUN)
    list(APPEND runs "it_IT.=it_IT.UTF-8")
  endif()
  set(timeout ${TVX_TEST_SUITE_TIMEOUT})
  set(per ${TVX_TEST_SUITES_PER_PROCESS})
  if(DEFINED TVX_TEST_SUITES_PER_PROCESS_${name})
    set(per ${TVX_TEST_SUITES_PER_PROCESS_${name}})
  endif()
  if(NOT per EQUAL 1)
    set(timeout ${TVX_TEST_GROUP_TIMEOUT})
  endif()
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites)
  set(script ${PROJECT_SOURCE_DIR}/cmake/TvxGTestSuites.cmake)
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS \"$<TARGET_FILE:${name}>\")
  if(NOT EXISTS \"${base}_tests.cmake\" OR
     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${name}>\" OR
     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"${script}\" OR
     (EXISTS \"${TVX_TEST_COSTS}\" AND NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"${TVX_TEST_COSTS}\") OR
     NOT \"${base}_tests.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include(\"${script}\")
    tvx_gtest_register_suites(EXECUTABLE \"$<TARGET_FILE:${name}>\" NAME ${name}
      WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\" OUTPUT \"${base}_tests.cmake\"
      TIMEOUT ${timeout} SKIP_CODE 77 DISCOVERY_TIMEOUT 60 RUNS ${runs}
      PER ${per} COSTS \"${TVX_TEST_COSTS}\" ALONE ${ARG_ALONE})
  endif()
  include(\"${base}_tests.cmake\")
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# Precompiled headers. Nearly all the time of a cold build went into parsing the same standard,
# Qt and gtest headers for every unit, so each kind of target reuses one precompiled header
# compiled once in a host target of its own (tvx_pch_<kind>):
#   core / gui / widgets                   libraries and programs, by the highest Qt module linked
#   test_core / test_gui / test_widgets    the same with gtest, for the test executables
# A kind only ever holds headers its targets may include anyway, so a core unit still cannot see
# QtGui. Modules built with hidden visibility (the server and translator modules) and the fuzz
# targets are left out. TVX_PCH=OFF builds without them (checks that every unit includes what it
# uses).
option(TVX_PCH "Precompile the common standard, Qt and gtest headers" ON)

# Compile options of the test executables and the test helpers that share their precompiled
# headers (the test_* kinds), after the build type's own. The default preset compiles them with
# -O0: optimising the test files' gtest and fixture code cost about half of their compile time,
# and the code under test (the libraries, which the benchmarks and the program use too) keeps
# -O2. The sanitizer preset compiles them at -O0 too.
set(TVX_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the test executables and test helpers")
# Compile options of the libraries and programs that link QtWidgets (the windows and forms) and
# of their precompiled header, after the build type's own. The sanitizer preset compiles them at
# -O0 (half their compile time); the headless layers, whose readers the fuzz targets run, keep
# -O1, as optimised code runs several times more inputs in the fuzzing time.
set(TVX_WIDGETS_COMPILE_OPTIONS "" CACHE STRING "Compile options added to the libraries and programs that link QtWidgets")

set(TVX_PCH_HEADERS_core
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory>
  <optional> <stdexcept> <string> <unordered_map> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale>
  <QRegularExpression> <QString> <QStringList> <QTemporaryDir> <QVariant>)
set(TVX_PCH_HEADERS_gui ${TVX_PCH_HEADERS_core}
  <QColor> <QFont> <QImage> <QKeyEvent> <QMouseEvent> <QPainter> <QPixmap>)
set(TVX_PCH_HEADERS_widgets ${TVX_PCH_HEADERS_gui}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHeaderView> <QLabel> <QLineEdit>
  <QListWidget> <QMenu> <QPushButton> <QTableWidget> <QToolButton> <QVBoxLayout> <QWidget>)
set(TVX_PCH_LINK_core Qt6::Core)
set(TVX_PCH_LINK_gui Qt6::Gui)
set(TVX_PCH_LINK_widgets Qt6::Widgets)

# The Qt level (core, gui, widgets) of a list of link items, following the project's own targets.
function(_tvx_qt_level out)
  set(level core)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::(Widgets|OpenGLWidgets|PrintSupport|Test)$")
      set(level widgets)
      break()
    elseif(item MATCHES "^Qt6::(Gui|Svg|OpenGL)$")
      set(level gui)
    elseif(TARGET ${item} AND NOT item MATCHES "::")
      get_target_property(deps ${item} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND todo ${deps})
      endif()
    endif()
  endwhile()
  set(${out} ${level} PARENT_SCOPE)
endfunction()

# tvx_use_pch(target [TEST] LINK <link items>): the target reuses its kind's precompiled header.
function(tvx_use_pch target)
  cmake_parse_arguments(ARG "TEST" "" "LINK" ${ARGN})
  _tvx_qt_level(level ${ARG_LINK})
  if(ARG_TEST AND TVX_TEST_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE ${TVX_TEST_COMPILE_OPTIONS})
  elseif(NOT ARG_TEST AND level STREQUAL "widgets" AND TVX_WIDGETS_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE ${TVX_WIDGETS_COMPILE_OPTIONS})
  endif()
  if(NOT TVX_PCH)
    return()
  endif()
  set(kind ${level})
  set(headers ${TVX_PCH_HEADERS_${level}})
  set(link ${TVX_PCH_LINK_${level}})
  if(ARG_TEST)
    set(kind test_${level})
    list(APPEND headers <gtest/gtest.h>)
    list(APPEND link GTest::gtest)
    if(level STREQUAL "widgets")
      list(APPEND headers <QTest>)
      list(APPEND link Qt6::Test)
    endif()
  endif()
  set(host tvx_pch_${kind})
  if(NOT TARGET ${host})
    set(src ${PROJECT_BINARY_DIR}/tvx_pch/${kind}.cpp)
    if(NOT EXISTS ${src})
      file(WRITE ${src} "// Host of the precompiled header of the '${kind}' targets.\n")
    endif()
    add_library(${host} STATIC ${src})
    if(ARG_TEST AND TVX_TEST_COMPILE_OPTIONS)
      target_compile_options(${host} PRIVATE ${TVX_TEST_COMPILE_OPTIONS})
    elseif(NOT ARG_TEST AND level STREQUAL "widgets" AND TVX_WIDGETS_COMPILE_OPTIONS)
      target_compile_options(${host} PRIVATE ${TVX_WIDGETS_COMPILE_OPTIONS})
    endif()
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without the headers' timestamps inside, a clang precompiled header is the same file in
      # every checkout, so ccache can serve it and the units that read it from its cache.
      target_compile_options(${host} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF AUTOUIC OFF
      ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tvx_pch)
    target_link_libraries(${host} PRIVATE ${link})
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# moc without the compiler's own include folders. AUTOMOC hands moc the target's include folders
# and then the compiler's implicit ones (the C++ standard library, the C library, clang's), and
# moc follows every #include it can resolve to collect macros: through <QObject> into the whole
# standard library, for each header with Q_OBJECT (0.9 s a header, most of a tree's AUTOMOC time).
# moc needs the project's and Qt's headers (Qt's carry the Q_MOC_INCLUDE lines of property
# types); the standard headers change nothing it writes. tvx_moc_without_system_includes() gives
# every AUTOMOC target of the project a moc that drops those folders from its command line.
# TVX_MOC_SYSTEM_INCLUDES=ON keeps CMake's own call.
# The same moc runs through scripts/moc-cache.pl (TVX_MOC_CACHE, with perl), a cache of moc's
# output beside ccache's: no compiler cache serves AUTOMOC, which ran moc on every header of a
# fresh build folder.
option(TVX_MOC_SYSTEM_INCLUDES "Let moc read the compiler's own include folders" OFF)
option(TVX_MOC_CACHE "Take moc's output from a cache when its inputs are unchanged" ON)

function(_tvx_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _tvx_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tvx_moc_without_system_includes)
  if((TVX_MOC_SYSTEM_INCLUDES AND NOT TVX_MOC_CACHE) OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  if(NOT moc)
    get_target_property(configs Qt6::moc IMPORTED_CONFIGURATIONS)
    list(GET configs 0 config)
    get_target_property(moc Qt6::moc IMPORTED_LOCATION_${config})
  endif()
  set(drop "")
  if(NOT TVX_MOC_SYSTEM_INCLUDES)
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      string(APPEND drop "    \"-I${dir}\") ;;\n")
    endforeach()
  endif()
  find_program(TVX_PERL perl)
  if(TVX_MOC_CACHE AND TVX_PERL)
    set(call "exec \"${TVX_PERL}\" \"${PROJECT_SOURCE_DIR}/scripts/moc-cache.pl\" \"${moc}\" \"${PROJECT_SOURCE_DIR}\" \"${PROJECT_BINARY_DIR}\" \"\$@\"")
  else()
    set(call "exec \"${moc}\" \"\$@\"")
  endif()
  set(wrapper ${PROJECT_BINARY_DIR}/tvx_moc.sh)
  file(WRITE ${wrapper}.tmp "#!/bin/sh
# Written by cmake/TvxHelpers.cmake: moc without the compiler's own include folders, through its
# cache (scripts/moc-cache.pl) unless TVX_MOC_CACHE is off.
for arg do
  shift
  case \"\$arg\" in
${drop}    *) set -- \"\$@\" \"\$arg\" ;;
  esac
done
${call}
")
  file(COPY_FILE ${wrapper}.tmp ${wrapper} ONLY_IF_DIFFERENT)
  file(REMOVE ${wrapper}.tmp)
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
  _tvx_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
endfunction()
