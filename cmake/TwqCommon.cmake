# Common settings of every target of the project.

function(twq_common_settings target)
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
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TWQ_BIN_DIR=${TWQ_BIN_DIR}")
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
