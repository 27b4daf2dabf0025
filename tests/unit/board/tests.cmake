varn_unit_test(unit_board
  ${CMAKE_CURRENT_LIST_DIR}/board_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movetext_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/make_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chess960_test.cpp
)
