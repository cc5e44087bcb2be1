# Helpers shared by every folder's CMakeLists.

# A module library: NAME.so in modules/, hidden symbols, only its two
# exports visible, no link against the host or another module.
function(velmora_add_module name)
  cmake_parse_arguments(M "" "OUTPUT_DIR;OUTPUT_NAME" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  target_link_libraries(${name} PRIVATE velmora_vlx ${M_LIBS})
  target_compile_definitions(${name} PRIVATE ${M_DEFINITIONS})
  set(out ${VELMORA_MODULES_OUT})
  if(M_OUTPUT_DIR)
    set(out ${M_OUTPUT_DIR})
  else()
    # An engine module: part of what `make demo` builds.
    set_property(GLOBAL APPEND PROPERTY VELMORA_ENGINE_MODULES ${name})
  endif()
  set(oname ${name})
  if(M_OUTPUT_NAME)
    set(oname ${M_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${oname}
    LIBRARY_OUTPUT_DIRECTORY ${out}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# One test executable per tests/ folder; each test case runs as its own CTest test.
function(velmora_add_tests name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/sanitizer/SanitizerDefaults.cpp)
  target_compile_definitions(${name} PRIVATE
    VELMORA_BIN_DIR="${VELMORA_OUT}" VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_TESTMODULES_DIR="${CMAKE_BINARY_DIR}/testmodules")
  target_link_libraries(${name} PRIVATE velmora_test_support ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(wd ${CMAKE_BINARY_DIR}/tests)
  if(T_WORKING_DIRECTORY)
    set(wd ${T_WORKING_DIRECTORY})
  endif()
  set(timeout)
  if(T_TIMEOUT)
    set(timeout TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${wd} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT VELMORA_NO_DIALOGS=1 ${timeout})
endfunction()

# A program run by hand in sanitizer builds: its leak check at exit stays on,
# with the blocks that system libraries keep for the process kept out by
# tests/sanitizer (see lsan-suppressions.txt).
function(velmora_leak_checked name)
  if(NOT VELMORA_SANITIZE)
    return()
  endif()
  set(list ${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan-suppressions.txt)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(READ ${list} VELMORA_LSAN_SUPPRESSIONS)
  set(generated ${CMAKE_BINARY_DIR}/sanitizer/LeakSuppressions.cpp)
  configure_file(${CMAKE_SOURCE_DIR}/tests/sanitizer/LeakSuppressions.cpp.in ${generated} @ONLY)
  target_sources(${name} PRIVATE ${generated} ${CMAKE_SOURCE_DIR}/tests/sanitizer/SystemLibraryPin.cpp
    ${CMAKE_SOURCE_DIR}/tests/sanitizer/LeakCheckDefaults.cpp)
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
