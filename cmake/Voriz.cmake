# Helpers shared by every folder: one static library per source folder (the
# scene model and the renderer gather several), one GoogleTest program per
# library.

option(VORIZ_WERROR "Treat compiler warnings as errors" ON)
# The stricter set applies to all our code.
option(VORIZ_STRICT_WARNINGS "Add -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast" ON)
# Unity builds compile the sources of a target in a few batches. Each source
# still compiles on its own: turn this off to check.
option(VORIZ_UNITY "Build libraries and test programs in unity batches" ON)
option(VORIZ_PCH "Precompiled headers: GoogleTest and heavy standard headers for test programs, the forbidden-call header for engine libraries" ON)

# The static libraries are linked into shared ones (the host libraries, the
# module), so all code is position-independent.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(VORIZ_WARNINGS -Wall -Wextra)
if(VORIZ_STRICT_WARNINGS)
  list(APPEND VORIZ_WARNINGS -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
endif()
if(VORIZ_WERROR)
  list(APPEND VORIZ_WARNINGS -Werror)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/EngineExceptions.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/UnityExcluded.cmake)

# Applies the unity setting to a target; the sources named in
# VORIZ_UNITY_EXCLUDED compile on their own. Batches of 8 keep 2 to 8 cores
# busy.
function(voriz_unity target sources)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VORIZ_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(relative IN_LIST VORIZ_UNITY_EXCLUDED)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Engine (and renderer) sources get engine/ForbiddenCalls.h force-included: as
# the target's precompiled header with VORIZ_PCH (it includes <string> and the
# C headers, so this also saves their parsing per source), else with -include. A source named
# in VORIZ_ENGINE_EXCEPTIONS gets the groups listed for it, its own -include,
# and leaves the precompiled header and the unity batch (whose poisoned names
# would otherwise reach it).
function(voriz_restrict_engine target sources)
  set(header ${PROJECT_SOURCE_DIR}/engine/ForbiddenCalls.h)
  if(VORIZ_PCH)
    target_precompile_headers(${target} PRIVATE ${header})
  else()
    target_compile_options(${target} PRIVATE -include ${header})
  endif()
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    set(groups "")
    foreach(entry IN LISTS VORIZ_ENGINE_EXCEPTIONS)
      string(REPLACE ":" ";" parts "${entry}")
      list(POP_FRONT parts file)
      if(file STREQUAL relative)
        list(APPEND groups ${parts})
      endif()
    endforeach()
    if(groups)
      list(TRANSFORM groups PREPEND VORIZ_ALLOW_)
      set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS "${groups}"
                                                       SKIP_UNITY_BUILD_INCLUSION ON)
      if(VORIZ_PCH)
        set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                                                         COMPILE_OPTIONS "-include;${header}")
      endif()
    endif()
  endforeach()
endfunction()

# voriz_library(<name> [SHARED [OUTPUT_NAME <file name>]] [FOLDERS <folders>...] [DEPS <targets>...])
# Builds every .cpp of the calling folder (and of the FOLDERS named, paths
# from the repository root) into the static library <name>. Headers are
# included by their path from the repository root.
# SHARED builds a shared library instead: its symbols are hidden except those
# its export macro marks, the static libraries it links stay inside it (their
# symbols are not exported), and its DEPS are private (a program that calls
# a dependency itself links it too).
function(voriz_library name)
  cmake_parse_arguments(ARG "SHARED" "OUTPUT_NAME" "FOLDERS;DEPS" ${ARGN})
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(folders ${here} ${ARG_FOLDERS})
  set(sources "")
  foreach(folder IN LISTS folders)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  # Test-only code (*Testing.cpp) stays out of the libraries the product
  # links; a folder that has some builds it into a test library of its own.
  list(FILTER sources EXCLUDE REGEX "Testing\\.cpp$")
  if(NOT sources)
    # A folder that holds only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
    if(ARG_OUTPUT_NAME)
      set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
    set(link_scope PRIVATE)
  else()
    add_library(${name} STATIC ${sources})
    set(link_scope PUBLIC)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VORIZ_WARNINGS})
  voriz_unity(${name} "${sources}")
  set(engine_folders ${folders})
  list(FILTER engine_folders INCLUDE REGEX "^(engine|render)(/|$)")
  if(engine_folders)
    voriz_restrict_engine(${name} "${sources}")
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} ${link_scope} ${ARG_DEPS})
  endif()
endfunction()

# Headers every test program precompiles: GoogleTest and the heavy standard
# headers the tests use.
set(VORIZ_TEST_PCH_HEADERS
    <gtest/gtest.h> <algorithm> <cstdint> <cstring> <filesystem> <fstream> <functional> <map> <memory>
    <sstream> <string> <string_view> <vector>)

# The tests' own code is compiled for build time, not speed: the sanitizer
# pass compiles it unoptimised, at a third of the cost, and the release pass
# at -O1, which still checks it optimised at two thirds of the cost of -O2.
# The code under test keeps the build's optimisation.
if(VORIZ_SANITIZE)
  set(VORIZ_TEST_OPTIMIZATION -O0)
elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(VORIZ_TEST_OPTIMIZATION -O1)
else()
  set(VORIZ_TEST_OPTIMIZATION "")
endif()

# voriz_test(<name> <folder under tests/> [MAIN <source under tests/>] DEPS <targets>...)
# One test program from every .cpp of the folder, registered with CTest. Its
# main is GoogleTest's, or the one MAIN's source holds.
function(voriz_test name folder)
  cmake_parse_arguments(ARG "" "MAIN" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(main GTest::gtest_main)
  if(ARG_MAIN)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/${ARG_MAIN})
    set(main "")
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VORIZ_WARNINGS} ${VORIZ_TEST_OPTIMIZATION})
  target_compile_definitions(${name} PRIVATE VORIZ_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest ${main})
  voriz_unity(${name} "${sources}")
  if(VORIZ_PCH)
    voriz_test_pch_options(${name})
    target_precompile_headers(${name} REUSE_FROM voriz_test_pch)
  endif()
  if(VORIZ_SANITIZE)
    # Under the sanitizers each program runs whole, in one process: a process
    # per test cost more in start-up and leak checks than the tests
    # themselves, and one process also shows state that one test leaves to
    # the next.
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# What the test programs' shared precompiled header needs of a target: its
# compiler must read the header as it was made.
function(voriz_test_pch_options target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${VORIZ_WARNINGS} ${VORIZ_TEST_OPTIMIZATION})
  target_link_libraries(${target} PRIVATE GTest::gtest)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 loses the system-header mark of std::string's inlined copies
    # read from a precompiled header and reports them (false overflows).
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
                                             -Wno-restrict)
  endif()
endfunction()

# One precompiled header for every test program, made once per build by a
# program of its own (compiled as the test programs are, position-independent
# for an executable): a header each program made again cost as much as
# compiling the engine. (The programs' own definitions name nothing the
# header uses, so GCC accepts it for all of them.)
if(VORIZ_TESTS AND VORIZ_PCH)
  set(pch_source ${PROJECT_BINARY_DIR}/voriz_test_pch.cpp)
  if(NOT EXISTS ${pch_source})
    file(WRITE ${pch_source} "int main() { return 0; }\n")
  endif()
  add_executable(voriz_test_pch ${pch_source})
  voriz_test_pch_options(voriz_test_pch)
  target_precompile_headers(voriz_test_pch PRIVATE ${VORIZ_TEST_PCH_HEADERS})
endif()
