set(VARN_BOARD_SOURCES
  src/board/position.cpp
  src/board/mtwister.cpp
  src/board/zobrist.cpp
  src/board/fen.cpp
  src/board/movetext.cpp
  src/board/readmove.cpp
)
