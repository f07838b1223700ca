# Common settings of every target of the project.

# Address and undefined-behaviour sanitizers for the whole tree (./tarnwick test --sanitize builds
# them in build-sanitize). Undefined behaviour aborts instead of printing and carrying on, so a
# test that hits it fails. The precompiled headers get the same flags through
# twq_common_settings, so they stay usable.
option(TWQ_SANITIZE "Build every target with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(TWQ_SANITIZE_FLAGS
  -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# Leaks inside the system libraries Qt loads (fontconfig, the platform plugin) are not ours; the
# suppressions file names them, so a leak in this project's code still fails its test.
set(TWQ_SANITIZE_TEST_ENV
  "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# Fuzzing (TWQ_FUZZ, clang only) is for a build folder of its own: the fuzzed code lives in the
# libraries, so every target there gets the sanitizers and libFuzzer's coverage hooks, and
# twq_add_fuzzer makes the fuzz programs. Build only the fuzz targets in that folder.
set(TWQ_FUZZING OFF)
if(TWQ_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(TWQ_FUZZING ON)
elseif(TWQ_FUZZ)
  message(STATUS "TWQ_FUZZ: the fuzz targets need clang; none built with ${CMAKE_CXX_COMPILER_ID}")
endif()

function(twq_common_settings target)
  if(TWQ_SANITIZE OR TWQ_FUZZING)
    target_compile_options(${target} PRIVATE ${TWQ_SANITIZE_FLAGS})
    target_link_options(${target} PRIVATE ${TWQ_SANITIZE_FLAGS})
  endif()
  if(TWQ_FUZZING)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wsuggest-override -Wformat=2)
  if(TWQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII
    TWQ_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TWQ_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    TWQ_VERSION_PATCH=${PROJECT_VERSION_PATCH}
    TWQ_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})
endfunction()

# Precompiled headers. Parsing Qt's headers is most of the work of compiling a file here, so a
# few shared precompiled headers are built once and reused by every target of their kind:
# libraries without widgets, libraries and programs with widgets, tests. They are built with
# QtCore's definitions only (Gui and Widgets contribute their include folders): GCC accepts a
# precompiled header when the target defines more macros than it was built with, never fewer.
# -Winvalid-pch reports a target that cannot use its header (an error in CI builds).
option(TWQ_PCH "Reuse shared precompiled Qt headers" ON)

# Tests are compiled without optimisation and with line tables only: they are large, run once
# per build and never profiled. The libraries they test keep the release flags.
set(TWQ_TEST_COMPILE_OPTIONS -O0 -g1)

set(TWQ_PCH_CORE_HEADERS
  <QObject> <QString> <QStringList> <QVariant> <QList> <QHash> <QMap> <QSet> <QPointer>
  <QDate> <QTime> <QDateTime> <QDir> <QFile> <QFileInfo> <QScopedValueRollback> <QScopeGuard>
  <algorithm> <functional> <memory> <optional> <utility> <vector>)
set(TWQ_PCH_WIDGET_HEADERS ${TWQ_PCH_CORE_HEADERS}
  <QWidget> <QDialog> <QMainWindow> <QMessageBox> <QLabel> <QLineEdit> <QComboBox> <QCheckBox>
  <QPushButton> <QTableView> <QHeaderView> <QAbstractItemModel> <QApplication> <QKeyEvent>)

function(twq_make_pch name)
  cmake_parse_arguments(ARG "" "" "HEADERS;OPTIONS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  twq_common_settings(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE Qt6::Core)
  target_include_directories(${name} SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(TWQ_PCH)
  twq_make_pch(twq_pch_core HEADERS ${TWQ_PCH_CORE_HEADERS})
  twq_make_pch(twq_pch_widgets HEADERS ${TWQ_PCH_WIDGET_HEADERS})
  twq_make_pch(twq_pch_tests HEADERS ${TWQ_PCH_WIDGET_HEADERS} OPTIONS ${TWQ_TEST_COMPILE_OPTIONS})
endif()

# twq_use_pch(target core|widgets|tests)
function(twq_use_pch target kind)
  if(TWQ_PCH)
    target_precompile_headers(${target} REUSE_FROM twq_pch_${kind})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()

# twq_add_library(name SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
function(twq_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  twq_common_settings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if("Qt6::Widgets" IN_LIST ARG_PUBLIC_LIBS OR "Qt6::Widgets" IN_LIST ARG_PRIVATE_LIBS)
    twq_use_pch(${name} widgets)
  else()
    twq_use_pch(${name} core)
  endif()
endfunction()

# twq_add_test(name SOURCES ... LIBS ...): one Qt Test executable, registered with CTest.
# GUI tests run on the offscreen platform so they need no display.
function(twq_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  twq_common_settings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE Qt6::Test twq_testsupport ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${TWQ_TEST_COMPILE_OPTIONS})
  twq_use_pch(${name} tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "TWQ_BIN_DIR=${TWQ_BIN_DIR}")
  if(TWQ_SANITIZE)
    list(APPEND env ${TWQ_SANITIZE_TEST_ENV})
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")  # instrumented code runs two to three times slower
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# twq_add_app(name SOURCES ... LIBS ...): a thin program entry point.
function(twq_add_app name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  twq_common_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  twq_use_pch(${name} widgets)
endfunction()

# twq_ship(DESTINATION <folder below the programs> FILES ...): files that ship beside the
# programs (core data, structure file, scripts, forms, help). They are copied next to the
# binaries, and again whenever they change, so a build tree runs like an installed one.
function(twq_ship)
  cmake_parse_arguments(ARG "" "DESTINATION" "FILES" ${ARGN})
  foreach(file IN LISTS ARG_FILES)
    get_filename_component(name ${file} NAME)
    if(ARG_DESTINATION)
      configure_file(${file} ${TWQ_BIN_DIR}/${ARG_DESTINATION}/${name} COPYONLY)
    else()
      configure_file(${file} ${TWQ_BIN_DIR}/${name} COPYONLY)
    endif()
  endforeach()
endfunction()

# twq_add_fuzzer(name SOURCES ... LIBS ...): a libFuzzer program (only when fuzzing, see above).
# Run it on a corpus folder of its own with the checked-in seeds, e.g.
#   bin/fuzz_filter_compiler -max_total_time=60 corpus/ dbmanage/fuzz/seeds/filter
function(twq_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TWQ_FUZZING)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  twq_common_settings(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
