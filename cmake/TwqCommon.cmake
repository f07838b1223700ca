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

# twq_add_library(name SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
function(twq_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  twq_common_settings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# twq_add_test(name SOURCES ... LIBS ...): one Qt Test executable, registered with CTest.
# GUI tests run on the offscreen platform so they need no display.
function(twq_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  twq_common_settings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE Qt6::Test twq_testsupport ${ARG_LIBS})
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
