varn_unit_test(unit_board
  ${CMAKE_CURRENT_LIST_DIR}/board_test.cpp
)
