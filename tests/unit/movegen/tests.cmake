varn_unit_test(unit_movegen
  ${CMAKE_CURRENT_LIST_DIR}/movegen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/staged_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/perft_test.cpp
)
