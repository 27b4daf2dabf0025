varn_unit_test(unit_tool
  ${CMAKE_CURRENT_LIST_DIR}/pgn_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/labels_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tuner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/san_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/openings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_math_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spsa_test.cpp
)
target_link_libraries(unit_tool PRIVATE varn_tool_core)
