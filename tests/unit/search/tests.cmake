varn_unit_test(unit_search
  ${CMAKE_CURRENT_LIST_DIR}/search_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/strength_test.cpp
)
