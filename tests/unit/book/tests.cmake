varn_unit_test(unit_book
  ${CMAKE_CURRENT_LIST_DIR}/book_test.cpp
)
