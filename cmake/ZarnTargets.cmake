# Target helpers shared by every folder.

include_directories(${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
include(GenerateExportHeader)

# zarn_export_header(<target> <header> [MACRO <name>])
# The shared library's own export header, generated into the build tree at <header> (a path from the
# repository root, included as such): its macro, <TARGET>_EXPORT unless named, marks what the library
# offers to other modules; everything else stays hidden.
function(zarn_export_header target header)
  cmake_parse_arguments(E "" "MACRO" "" ${ARGN})
  if(NOT E_MACRO)
    string(TOUPPER "${target}_EXPORT" E_MACRO)
  endif()
  generate_export_header(${target}
    EXPORT_MACRO_NAME ${E_MACRO}
    EXPORT_FILE_NAME ${CMAKE_BINARY_DIR}/generated/${header})
endfunction()

# zarn_plugin(<name> SUFFIX <.ext> SOURCES ... LIBS ...)
# A host plug-in module: loaded by the host's plug-in manager, only its entry points visible.
function(zarn_plugin name)
  cmake_parse_arguments(P "" "SUFFIX" "SOURCES;LIBS" ${ARGN})
  if(NOT P_SUFFIX)
    message(FATAL_ERROR "zarn_plugin(${name}): SUFFIX is required")
  endif()
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ${P_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${ZARN_PLUGIN_DIR})
endfunction()

# zarn_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENV ...])
# A GoogleTest program registered with CTest, one CTest entry per test case. Its main starts the host's
# core when the program links the kernel.
function(zarn_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT TARGET zarn_test_main)
    add_library(zarn_test_main STATIC ${CMAKE_SOURCE_DIR}/cmake/test_main.cpp)
    target_link_libraries(zarn_test_main PUBLIC GTest::gtest)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock zarn_test_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ZARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZARN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZARN_PLUGIN_DIR="${ZARN_PLUGIN_DIR}"
    ZARN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  set(props LABELS "${T_LABELS}")
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  list(LENGTH T_LABELS labels)
  list(LENGTH T_ENV variables)
  if(labels GREATER 1 OR variables GREATER 1)
    # The discovery passes each property one value: lists are set on the discovered cases afterwards.
    set(props "")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props})
  if(NOT props AND (T_LABELS OR T_ENV))
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    set(text "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${T_LABELS}]==]")
    if(T_ENV)
      string(APPEND text " ENVIRONMENT [==[${T_ENV}]==]")
    endif()
    file(WRITE ${file} "${text})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()

# zarn_benchmark(<name> SOURCES ... LIBS ...)
# A Google Benchmark program; built with the default preset, not run by CI. It prints its ratios through
# the shared reporter (bench/ratio_reporter.h).
function(zarn_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} bench_ratio_reporter benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# zarn_embed_catalogues(<target> <compiled catalogues (.qm)>...)
# Embeds a module's Qt translation catalogues under ":/__qzarn_translations", where the host's
# translation loader finds them.
function(zarn_embed_catalogues target)
  qt_add_resources(${target} "${target}_catalogues" PREFIX "/__qzarn_translations"
    BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${ARGN})
endfunction()

# zarn_fuzz(<name> SOURCES ... LIBS ... [LABELS ...] [FLAGS ...] [ENV VAR=VALUE ...])
# A fuzz target over one reader of outside input: sources defining LLVMFuzzerTestOneInput, with a seed
# corpus in tests/fuzz/corpus/<name>/ and the crashes ever found in tests/fuzz/crashes/<name>/. Under
# the fuzz preset it is the libFuzzer program fuzz_<name> (FLAGS are its options for scripts/fuzz);
# elsewhere the same program with a replay main. Either way the test fuzz_<name> runs it once over both
# folders, with ENV in its environment (as scripts/fuzz runs it too).
function(zarn_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;LABELS;FLAGS;ENV" ${ARGN})
  set(target fuzz_${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set(crashes ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/crashes/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "zarn_fuzz(${name}): no seed corpus in ${corpus}")
  endif()
  add_executable(${target} ${F_SOURCES})
  target_link_libraries(${target} PRIVATE ${F_LIBS} zarn_fuzz_support)
  set(replay ${corpus})
  if(ZARN_FUZZ)
    target_link_libraries(${target} PRIVATE ${ZARN_FUZZER_LIBRARY})
    add_dependencies(fuzz_all ${target})
    list(APPEND F_ENV ${ZARN_FUZZ_ENV})
    # Empty fields as "-", since the reading shell joins adjacent tabs.
    list(JOIN F_FLAGS " " flags)
    list(JOIN F_ENV " " env)
    if(flags STREQUAL "")
      set(flags -)
    endif()
    if(env STREQUAL "")
      set(env -)
    endif()
    set_property(GLOBAL APPEND PROPERTY ZARN_FUZZ_TARGETS "${name}\t${corpus}\t${crashes}\t${flags}\t${env}")
    if(IS_DIRECTORY ${crashes})
      list(APPEND replay ${crashes})
    endif()
    add_test(NAME ${target} COMMAND ${target} -runs=0 ${F_FLAGS} ${replay})
  else()
    target_link_libraries(${target} PRIVATE zarn_fuzz_replay_main)
    add_test(NAME ${target} COMMAND ${target} ${corpus} ${crashes})
  endif()
  set_tests_properties(${target} PROPERTIES LABELS "fuzz;${F_LABELS}" WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "${F_ENV}")
endfunction()
