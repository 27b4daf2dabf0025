set(VARN_MOVEGEN_SOURCES
  src/movegen/attacks.cpp
  src/movegen/make.cpp
  src/movegen/attacked.cpp
  src/movegen/see.cpp
  src/movegen/lists.cpp
  src/movegen/staged.cpp
)
