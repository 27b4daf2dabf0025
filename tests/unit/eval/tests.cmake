varn_unit_test(unit_eval
  ${CMAKE_CURRENT_LIST_DIR}/tables_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/personality_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kpk_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pawns_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/evaluate_test.cpp
)
