varn_unit_test(unit_driver
  ${CMAKE_CURRENT_LIST_DIR}/driver_test.cpp
)
