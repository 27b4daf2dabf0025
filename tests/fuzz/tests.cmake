# The fuzz targets. The replay test feeds the saved corpus to them in every build; with
# VARN_FUZZ (a clang build, see `make fuzz`) each target also becomes a libFuzzer program.
add_library(varn_fuzz_targets STATIC ${CMAKE_CURRENT_LIST_DIR}/targets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_targets.cpp)
target_link_libraries(varn_fuzz_targets PUBLIC varn_tool_core ${VARN_LIB})
target_include_directories(varn_fuzz_targets PUBLIC ${CMAKE_SOURCE_DIR})

varn_unit_test(fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/replay_test.cpp)
target_link_libraries(fuzz_replay PRIVATE varn_fuzz_targets)
target_compile_definitions(fuzz_replay PRIVATE
  VARN_FUZZ_CORPUS="${CMAKE_CURRENT_LIST_DIR}/corpus")

option(VARN_FUZZ "build the libFuzzer programs (clang only)" OFF)
if(VARN_FUZZ)
  # One program per entry of fuzz::TARGETS (the Makefile's FUZZ_TARGETS lists the same names).
  set(VARN_FUZZ_NAMES uci ucisearch fen movetext personality book pgn labels openings)
  foreach(name ${VARN_FUZZ_NAMES})
    add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/fuzz_main.cpp)
    target_compile_definitions(fuzz_${name} PRIVATE VARN_FUZZ_NAME="${name}")
    target_link_libraries(fuzz_${name} PRIVATE varn_fuzz_targets)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
