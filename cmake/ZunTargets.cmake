# Build rules shared by every unit of the project.

include_guard(GLOBAL)

# Assertions stay on in every configuration: the engine's own checks never
# depend on NDEBUG, and third-party asserts are wanted in RelWithDebInfo too.
# Call stacks name their frames from the exported symbols, not from debug
# information, so CI can build with less of it.
if(NOT ZUN_DEBUG_INFO MATCHES "^[012]$")
  message(FATAL_ERROR "ZUN_DEBUG_INFO must be 0, 1 or 2, not '${ZUN_DEBUG_INFO}'")
endif()
if(NOT ZUN_OPTIMIZE MATCHES "^[12]$")
  message(FATAL_ERROR "ZUN_OPTIMIZE must be 1 or 2, not '${ZUN_OPTIMIZE}'")
endif()
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O${ZUN_OPTIMIZE} -g${ZUN_DEBUG_INFO}" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O${ZUN_OPTIMIZE} -g${ZUN_DEBUG_INFO}" CACHE STRING "" FORCE)

if(ZUN_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZUN_UNITY_BATCH_SIZE})
endif()

include_directories("${CMAKE_SOURCE_DIR}")

add_compile_options(
  -Wall -Wextra
  -fno-omit-frame-pointer
  # Source paths in assertion reports are relative to the repository.
  "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/="
)
# Executables export their symbols so that call stacks can name their frames.
set(CMAKE_ENABLE_EXPORTS ON)

# A build links a few hundred programs (tests, benchmarks, fuzz targets), each
# against most of the engine's archives: lld does it in about half the time of
# the system's default linker, more with full debug information.
if(NOT ZUN_LINKER STREQUAL "")
  if(NOT ZUN_LINKER STREQUAL "lld")
    message(FATAL_ERROR "ZUN_LINKER must be lld or empty, not '${ZUN_LINKER}'")
  endif()
  find_program(ZUN_LLD_PROGRAM ld.lld)
  if(NOT ZUN_LLD_PROGRAM)
    message(FATAL_ERROR "ZUN_LINKER=lld, but ld.lld is missing: scripts/deps.sh installs it")
  endif()
  # lld keeps the hot functions' section (.text.hot: the draw path) apart,
  # as the system's linker does by default, instead of folding each into
  # .text in input order: the per-draw code then sits in one block instead of
  # between colder functions of several archives, and takes fewer
  # instruction-cache lines.
  add_link_options(-fuse-ld=lld -Wl,-z,keep-text-section-prefix)
endif()

# Static libraries are thin archives: they list their objects instead of
# copying them, so making one costs next to nothing, and every program's link
# reads the objects where the compiler left them.
foreach(_lang C CXX)
  set(CMAKE_${_lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${_lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

if(ZUN_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(ZUN_SANITIZER=1)
elseif(ZUN_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(ZUN_SANITIZER=1 ZUN_TSAN=1)
elseif(NOT ZUN_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown ZUN_SANITIZE value '${ZUN_SANITIZE}'")
endif()

# Checks too dear for the shipped build (libs/vmk/DebugChecks.h) run in the
# sanitizer builds, which that header finds by ZUN_SANITIZER, and in Debug
# builds.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(ZUN_DEBUG_CHECKS=1)
endif()

if(ZUN_BUILD_FUZZ)
  # Everything a fuzzer links is instrumented for coverage and checked (the
  # fuzz presets build with ZUN_SANITIZE=address). The same objects make the
  # tests and benchmarks of that tree: the coverage hooks stay unused there.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZUN_BUILD_FUZZ needs clang (libFuzzer)")
  endif()
  if(NOT ZUN_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "ZUN_BUILD_FUZZ needs ZUN_SANITIZE=address")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(zun_fuzzers)
endif()

if(ZUN_BUILD_BENCH)
  # Every benchmark program, for bench/run and for CI, which builds them apart
  # from its test build.
  add_custom_target(zun_benchmarks)
endif()

if(ZUN_INTERPOSE_PTHREAD_CREATE)
  add_compile_definitions(ZUN_INTERPOSE_PTHREAD_CREATE=1)
endif()

find_package(Threads REQUIRED)
if(ZUN_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZUN_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The objects that must be in every program: the heap front end installs
# itself from a static initialiser, which a static archive would drop.
function(zun_link_core target)
  target_link_libraries(${target} PRIVATE zun_heap zun_core)
endfunction()

# A target that no fuzzer links needs no coverage hooks.
function(zun_without_fuzzer_coverage target)
  if(ZUN_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# The flags of the test programs' own objects, which the test main shares
# so that its precompiled header fits them.
function(zun_test_object_flags target)
  if(ZUN_PLAIN_TEST_OBJECTS)
    # Half of a checked build's compile time went to the test sources, whose
    # expanded assertion macros are cheap to run and dear to optimise. They
    # carry no line tables either: a failed expectation names its own file
    # and line, and a call stack names test code by its symbols. The code
    # under test keeps the build's level, checks and line tables.
    target_compile_options(${target} PRIVATE -O0 -g0)
    zun_without_fuzzer_coverage(${target})
  endif()
endfunction()

# zun_executable(name SOURCES ... [LIBS ...])
function(zun_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  zun_link_core(${name})
endfunction()

# zun_test(name SOURCES ... [LIBS ...] [TIMEOUT seconds] [ENVIRONMENT ...]
#          [SHARDS n])
# One GoogleTest binary; every case becomes a ctest test with a timeout, or,
# with ZUN_TEST_SHARDS, the program runs in shards: one process, or n for a
# program whose cases take long enough together that n processes side by
# side finish sooner (at most ZUN_TEST_SHARDS).
function(zun_test name)
  if(NOT ZUN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT;SHARDS" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zun_test_main GTest::gtest GTest::gmock)
  zun_link_core(${name})
  zun_test_object_flags(${name})
  if(ZUN_TEST_PCH)
    if("zun_projects_etclient_client" IN_LIST ARG_LIBS OR "zun_test_world_client" IN_LIST ARG_LIBS)
      target_precompile_headers(${name} REUSE_FROM zun_client_test_pch)
    else()
      target_precompile_headers(${name} REUSE_FROM zun_test_main)
    endif()
  endif()
  if(ZUN_TEST_SHARDS GREATER 0)
    # Each shard is one process running a GoogleTest shard of the cases: a
    # sanitizer's start and leak check are paid per process, which costs
    # more than most cases, so most programs run whole. The cases keep their
    # own deadlines.
    set(_shards ${ARG_SHARDS})
    if(_shards GREATER ZUN_TEST_SHARDS)
      set(_shards ${ZUN_TEST_SHARDS})
    endif()
    math(EXPR _last "${_shards} - 1")
    foreach(_shard RANGE ${_last})
      set(_env GTEST_TOTAL_SHARDS=${_shards} GTEST_SHARD_INDEX=${_shard} ${ARG_ENVIRONMENT})
      add_test(NAME ${name}/shard${_shard} COMMAND ${name})
      set_tests_properties(${name}/shard${_shard} PROPERTIES TIMEOUT 900 ENVIRONMENT "${_env}")
    endforeach()
    return()
  endif()
  # A sanitizer build may give more time: ctest's own --timeout (and a test
  # preset's) never applies, since every case carries its own.
  math(EXPR _timeout "${ARG_TIMEOUT} * ${ZUN_TEST_TIMEOUT_SCALE}")
  set(_props TIMEOUT ${_timeout})
  if(ARG_ENVIRONMENT)
    list(APPEND _props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    PROPERTIES ${_props})
endfunction()

# zun_benchmark(name SOURCES ... [LIBS ...])
function(zun_benchmark name)
  if(NOT ZUN_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  zun_link_core(${name})
  # No batches: a benchmark is one file or two, and the gcc sanitizer build,
  # where a developer checks for unity clashes, leaves the benchmarks out.
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/benchmarks"
    UNITY_BUILD OFF)
  if(NOT ZUN_BENCH_IN_ALL)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  # Where the test objects are plain, the benchmarks' own are too: that
  # build only runs them for a moment, so that they cannot rot.
  zun_test_object_flags(${name})
  if(ZUN_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM zun_bench_pch)
  endif()
  add_dependencies(zun_benchmarks ${name})
endfunction()

# zun_fuzzer(name SOURCES ... [LIBS ...] [DEFINITIONS NAME=VALUE ...]): a
# libFuzzer target (clang only). Every target is compiled into one program,
# zun_fuzz, which zun_fuzz_program() makes once every folder has declared its
# targets: seventy-odd programs linked one by one cost more than their code.
# Each target's sources are included by a generated file that renames the
# libFuzzer entry points after the target, so the sources stay plain libFuzzer
# targets; build/<preset>/fuzzers/<name> is a link to the program, which runs
# the target named by the link it was started through (fuzz/FuzzMain.cpp).
function(zun_fuzzer name)
  if(NOT ZUN_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "zun_fuzzer: '${name}' is not an identifier")
  endif()
  set(_defines "")
  set(_undefines "")
  foreach(_definition IN LISTS ARG_DEFINITIONS)
    string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" _match "${_definition}")
    if(NOT _match)
      message(FATAL_ERROR "zun_fuzzer(${name}): DEFINITIONS takes NAME=VALUE, not '${_definition}'")
    endif()
    string(APPEND _defines "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
    string(APPEND _undefines "#undef ${CMAKE_MATCH_1}\n")
  endforeach()
  set(_index 0)
  foreach(_source IN LISTS ARG_SOURCES)
    get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    # The source's own headers come first, at file scope; the source itself
    # then goes into a namespace of its target's, so that what one target
    # keeps to itself (helpers, `using namespace`) cannot meet another's in
    # a batch. A changed source configures again, so the list stays right.
    file(STRINGS "${_path}" _includes REGEX "^#include ")
    list(JOIN _includes "\n" _includes)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_path}")
    set(_wrapper "${CMAKE_BINARY_DIR}/fuzz/targets/${name}_${_index}.cpp")
    file(CONFIGURE OUTPUT "${_wrapper}" @ONLY CONTENT
"// Generated by zun_fuzzer(${name}): the target's source, with its entry
// points renamed after it, for the one fuzz program.
#define LLVMFuzzerTestOneInput ZunFuzzTestOneInput_${name}
#define LLVMFuzzerInitialize ZunFuzzInitialize_${name}
${_defines}${_includes}
namespace zun_fuzz_target_${name} {
#include \"${_path}\"
} // namespace zun_fuzz_target_${name}
${_undefines}#undef LLVMFuzzerTestOneInput
#undef LLVMFuzzerInitialize
")
    set_property(GLOBAL APPEND PROPERTY ZUN_FUZZ_SOURCES "${_wrapper}")
    math(EXPR _index "${_index} + 1")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ZUN_FUZZ_NAMES ${name})
  set_property(GLOBAL APPEND PROPERTY ZUN_FUZZ_LIBS ${ARG_LIBS})
endfunction()

# The one fuzz program of every declared target, and a link per target.
function(zun_fuzz_program)
  if(NOT ZUN_BUILD_FUZZ)
    return()
  endif()
  get_property(_names GLOBAL PROPERTY ZUN_FUZZ_NAMES)
  get_property(_sources GLOBAL PROPERTY ZUN_FUZZ_SOURCES)
  get_property(_libs GLOBAL PROPERTY ZUN_FUZZ_LIBS)
  list(REMOVE_DUPLICATES _libs)
  set(_table "")
  foreach(_name IN LISTS _names)
    string(APPEND _table "ZUN_FUZZ_TARGET(${_name})\n")
  endforeach()
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/fuzz/targets/FuzzTargets.inc" @ONLY CONTENT "${_table}")
  add_executable(zun_fuzz "${CMAKE_SOURCE_DIR}/fuzz/FuzzMain.cpp" ${_sources})
  set_source_files_properties("${CMAKE_SOURCE_DIR}/fuzz/FuzzMain.cpp" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_include_directories(zun_fuzz PRIVATE "${CMAKE_BINARY_DIR}/fuzz/targets")
  target_link_options(zun_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(zun_fuzz PRIVATE ${_libs})
  zun_link_core(zun_fuzz)
  set(_dir "${CMAKE_BINARY_DIR}/fuzzers")
  set_target_properties(zun_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  set(_links "")
  foreach(_name IN LISTS _names)
    list(APPEND _links COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE:zun_fuzz>" "${_dir}/${_name}")
  endforeach()
  add_custom_command(TARGET zun_fuzz POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_dir}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_dir}"
    ${_links}
    VERBATIM)
  add_dependencies(zun_fuzzers zun_fuzz)
endfunction()

# The engine core every program links: assertions, containers, text, threads,
# call stacks and the system allocator.
add_library(zun_core INTERFACE)
target_link_libraries(zun_core INTERFACE vmk zun_hal_thread zun_hal_callstack zun_systemheap)
