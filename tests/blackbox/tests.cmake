# The black-box tests: the real programs, started with pipes. VARN64 and VARN32 in the
# environment override the paths (for example to test sanitizer builds).
add_executable(blackbox_tests
  ${CMAKE_CURRENT_LIST_DIR}/harness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chess960_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eval_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/personalities_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hash_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/analysis_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strength_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/book_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hardening_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tune_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spsa_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_inputs_test.cpp
)
# The match test reads the PGN it makes back with the engine library and the tool's rules.
target_link_libraries(blackbox_tests PRIVATE GTest::gtest GTest::gtest_main varn_tool_core)
target_include_directories(blackbox_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(blackbox_tests PRIVATE
  VARN64_PATH="${CMAKE_SOURCE_DIR}/build/varn64"
  VARN32_PATH="${CMAKE_SOURCE_DIR}/build/varn32"
  VARN_TOOL_PATH="${CMAKE_SOURCE_DIR}/build/varn-tool"
  VARN_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
  VARN_PERSONALITIES="${CMAKE_SOURCE_DIR}/personalities")
add_test(NAME blackbox COMMAND blackbox_tests --gtest_brief=1)
set_tests_properties(blackbox PROPERTIES TIMEOUT 900)
