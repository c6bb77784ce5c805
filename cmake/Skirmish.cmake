# Shared build settings and helpers for every target of the project.

add_library(skirmish_options INTERFACE)
target_compile_options(skirmish_options INTERFACE -Wall -Wextra -Wpedantic)
if(SKIRMISH_WEB)
  # clang warns of typeid(*p) where gcc does not; those operands are plain reads
  target_compile_options(skirmish_options INTERFACE -Wno-potentially-evaluated-expression)
endif()
if(SKIRMISH_WERROR)
  target_compile_options(skirmish_options INTERFACE -Werror)
endif()
target_include_directories(skirmish_options INTERFACE ${PROJECT_SOURCE_DIR})

find_package(glm REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
if(SKIRMISH_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Batched compiles: with SKIRMISH_BATCH_SOURCES on, the C++ sources of each library and test
# program are compiled in batches of eight, one generated file a batch that includes them.
# Most of a whole build is parsing the same headers again for every source; a batch parses
# them once. A change to one source compiles its batch again, so the everyday presets keep
# it off, and a source that lacks an include still fails there. Inside a batch the
# file-local helpers of its sources share a scope: two files' helpers need different names.
option(SKIRMISH_BATCH_SOURCES "Compile each target's C++ sources in batches of eight" OFF)
set(SKIRMISH_BATCH_SIZE 8)

function(skirmish_batch_sources target)
  if(NOT SKIRMISH_BATCH_SOURCES)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(others ${sources})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(FILTER others EXCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  # the target compiles its batches in place of its sources (which another target of the
  # folder may still compile on their own)
  set_property(TARGET ${target} PROPERTY SOURCES ${others})
  set(batch 0)
  set(text "")
  set(in_batch 0)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    string(APPEND text "#include \"${path}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL SKIRMISH_BATCH_SIZE)
      _skirmish_write_batch(${target} ${batch} "${text}")
      math(EXPR batch "${batch} + 1")
      set(text "")
      set(in_batch 0)
    endif()
  endforeach()
  if(in_batch GREATER 0)
    _skirmish_write_batch(${target} ${batch} "${text}")
  endif()
endfunction()

function(_skirmish_write_batch target batch text)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${batch}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "// generated: sources of ${target} compiled as one\n${text}" @ONLY)
  target_sources(${target} PRIVATE ${file})
endfunction()

# skirmish_library(NAME SOURCES... [LIBS ...])
function(skirmish_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC skirmish_options ${ARG_LIBS})
  skirmish_batch_sources(${name})
endfunction()

# skirmish_test(NAME SOURCES... [LIBS ...]): one GoogleTest program, its cases run by CTest.
function(skirmish_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE skirmish_options skirmish_test_support ${ARG_LIBS}
                        GTest::gtest GTest::gmock GTest::gtest_main)
  skirmish_batch_sources(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# skirmish_scenario_tests(PREFIX [LAUNCHER command...]): a test for every shipped scenario,
# played by the `skirmish` program (through LAUNCHER, e.g. node for the WebAssembly one).
# Those under scenarios/ must pass; those under scenarios/broken/ must end with the exit
# code their first line names ("# expect-exit: N").
function(skirmish_scenario_tests prefix)
  cmake_parse_arguments(ARG "" "" "LAUNCHER" ${ARGN})
  set(program ${ARG_LAUNCHER} $<TARGET_FILE:skirmish>)
  set(content_env "SKIRMISH_CONTENT=${PROJECT_SOURCE_DIR}/content")
  file(GLOB scenario_files ${PROJECT_SOURCE_DIR}/scenarios/*.txt)
  foreach(file ${scenario_files})
    get_filename_component(name ${file} NAME_WE)
    add_test(NAME ${prefix}${name} COMMAND ${program} run ${file})
    set_tests_properties(${prefix}${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${content_env}")
  endforeach()

  file(GLOB broken_files ${PROJECT_SOURCE_DIR}/scenarios/broken/*.txt)
  foreach(file ${broken_files})
    get_filename_component(name ${file} NAME_WE)
    file(STRINGS ${file} first_line LIMIT_COUNT 1)
    if(NOT first_line MATCHES "expect-exit: ([0-9]+)")
      message(FATAL_ERROR "${file}: the first line must say \"# expect-exit: N\"")
    endif()
    add_test(NAME ${prefix}broken.${name}
             COMMAND sh -c "\"$@\" >/dev/null 2>&1; test $? -eq ${CMAKE_MATCH_1}" scenario ${program} run ${file})
    set_tests_properties(${prefix}broken.${name} PROPERTIES ENVIRONMENT "${content_env}")
  endforeach()
endfunction()
