# SPDX-License-Identifier: GPL-3.0-or-later
# Shared build helpers.

# tarmisk_add_test(<name> LABELS <label>... LIBS <lib>...
#                  [SOURCES <file>...] [DEPENDS <target>...] [TIMEOUT <s>])
# One Qt Test program, registered with CTest under its labels (unit, gui,
# e2e, fuzz, slow). SOURCES default to <name>.cpp. Each suite gets a home
# folder of its own, so that suites running side by side never share a
# settings file (QStandardPaths' test mode keeps it below the home folder);
# CTest hands the built programs over in TARMISK_BOARD and TARMISK_BIN.
function(tarmisk_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;LIBS;SOURCES;DEPENDS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_SOURCES)
    set(T_SOURCES ${name}.cpp)
  endif()
  if(NOT T_LABELS)
    message(FATAL_ERROR "tarmisk_add_test(${name}): give its LABELS")
  endif()
  qt_add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(_home ${CMAKE_CURRENT_BINARY_DIR}/home/${name})
  file(MAKE_DIRECTORY ${_home})
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${_home};TARMISK_BOARD=$<TARGET_FILE:tarmisk-board>;TARMISK_BIN=$<TARGET_FILE:tarmisk>")
endfunction()
