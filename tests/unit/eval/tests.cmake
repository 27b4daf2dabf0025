varn_unit_test(unit_eval
  ${CMAKE_CURRENT_LIST_DIR}/eval_test.cpp
)
