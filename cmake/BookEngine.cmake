# Helpers shared by the engine areas, their tests and benchmarks.

# One static library per engine area, made of every .cc file of its folder.
# Includes are rooted at engine/.
function(bookengine_area name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_library(be_${name} STATIC ${sources})
  target_include_directories(be_${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_link_libraries(be_${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
endfunction()

# One test executable per area, made of every *_test.cc file of its folder;
# each GoogleTest case becomes a ctest test.
function(bookengine_tests area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  add_executable(${area}_tests ${sources})
  target_link_libraries(${area}_tests PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${area}_tests PRIVATE
    BOOKENGINE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${area}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
