# Helpers shared by the engine areas, their tests and benchmarks.

# Leaves the fuzzer's coverage hooks (-fsanitize=fuzzer-no-link) out of the
# programs of the calling folder and its subfolders: they are for the engine
# areas and the fuzz targets.
macro(bookengine_without_fuzz_hooks)
  get_directory_property(bookengine_options COMPILE_OPTIONS)
  list(REMOVE_ITEM bookengine_options -fsanitize=fuzzer-no-link)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${bookengine_options}")
endmacro()

# One static library per engine area, made of every .cc file of its folder.
# Includes are rooted at engine/.
function(bookengine_area name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_library(be_${name} STATIC ${sources})
  target_include_directories(be_${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_link_libraries(be_${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY BOOKENGINE_AREAS be_${name})
endfunction()

# Adds every folder below `dir` that has its own CMakeLists.txt, in sorted
# order. Areas may nest (engine/pdf/store): a folder that only groups areas
# has no CMakeLists.txt of its own.
function(bookengine_add_folders dir)
  file(GLOB_RECURSE lists RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list ${lists})
    get_filename_component(folder ${list} DIRECTORY)
    add_subdirectory(${dir}/${folder})
  endforeach()
endfunction()

# The real files of peer projects (../shared/corpus beside the checkout).
# Tests that read them are built only when the folder exists.
get_filename_component(BOOKENGINE_CORPUS ${PROJECT_SOURCE_DIR}/../shared/corpus ABSOLUTE)
if(NOT EXISTS ${BOOKENGINE_CORPUS}/MANIFEST.md)
  set(BOOKENGINE_CORPUS "")
endif()

# The seconds a GoogleTest case may run before ctest stops it and fails it
# by its name, so that a hung case costs minutes, not the whole run. The
# slowest cases (the PDF pages at 150 dpi beside both peers, a book paged
# forward and back) take 80-90 s under the sanitizers on a loaded machine:
# this covers them several times over on 2 cores. A program whose cases
# need more says so with TIMEOUT.
set(BOOKENGINE_TEST_TIMEOUT 600)

# One test executable per area, made of every *_test.cc file of its folder
# (or of the files SOURCES lists); each GoogleTest case becomes a ctest test.
function(bookengine_tests area)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${BOOKENGINE_TEST_TIMEOUT})
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  endif()
  add_executable(${area}_tests ${sources})
  target_link_libraries(${area}_tests PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  # Parsing GoogleTest and GoogleMock was about half the build of a test
  # file: they are parsed once per program.
  target_precompile_headers(${area}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  if(BOOKENGINE_PCH_LAUNCHER)
    set_target_properties(${area}_tests PROPERTIES CXX_COMPILER_LAUNCHER "${BOOKENGINE_PCH_LAUNCHER}")
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without its build time in the header, ccache can cache what uses it.
    target_compile_options(${area}_tests PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  target_compile_definitions(${area}_tests PRIVATE
    BOOKENGINE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  if(BOOKENGINE_CORPUS)
    # Tests of real files use `#ifdef BOOKENGINE_CORPUS_DIR`.
    target_compile_definitions(${area}_tests PRIVATE
      BOOKENGINE_CORPUS_DIR="${BOOKENGINE_CORPUS}")
  endif()
  gtest_discover_tests(${area}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    TIMEOUT ${ARG_TIMEOUT})
endfunction()

# One libFuzzer target: fuzz/<area>/<name>_fuzz.cc, seeded from
# fuzz/<area>/seeds/<name>/ when that folder exists. The test command runs
# every target briefly (scripts/fuzz.sh).
function(bookengine_fuzzer name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name}_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cc)
  target_link_libraries(${name}_fuzz PRIVATE ${ARG_LIBS})
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name}_fuzz)
  set_property(GLOBAL APPEND PROPERTY BOOKENGINE_FUZZERS
    "$<TARGET_FILE:${name}_fuzz> ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name}")
endfunction()
