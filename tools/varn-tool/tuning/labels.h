// Reading labelled positions: one position a line, a FEN and the result of the game it
// came from, from white's side. Pure: the whole text in, the positions out.
//
// The result is the last field of the line, in any of these forms:
//   FEN [1.0]        FEN [0.5]        FEN [0]        (a score in brackets)
//   FEN "1-0"        FEN "1/2-1/2"    FEN c9 "0-1";  (a game result in quotes, EPD style)
//   FEN; 0.5         FEN, 1           FEN 1/2-1/2    (after a semicolon or comma; after a
//                                                     blank a game result only)
// with scores 0, 0.5 and 1 (also written 0.0, 1.0, 1/2) and results 1-0, 1/2-1/2, 0-1.
// The FEN has four or six fields. Blank lines and lines starting with '#' are skipped, and so
// is a UTF-8 byte-order mark before the first line. A line
// that holds no readable FEN or no result is reported with its number and left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

struct LabelledPosition {
  Position pos;   // psq and phase filled in, prev null
  double result;  // 1, 0.5 or 0, white's side
  int line;       // 1 for the first line of the text
};

struct LabelError {
  int line;
  std::string message;
};

struct LabelledText {
  std::vector<LabelledPosition> positions;
  std::vector<LabelError> errors;
};

LabelledText readLabelledPositions(std::string_view text);
