set(VARN_BOOK_SOURCES
  src/book/bookfile.cpp
  src/book/report.cpp
)
