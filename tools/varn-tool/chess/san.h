// Writing moves in standard algebraic notation (SAN), from the legal moves of the position
// they are played in. (Reading SAN is sanread.h.)
#pragma once

#include <string>

#include "board/board.h"

// The SAN of a legal move m of pos: piece letter, the from-file, from-rank or both where
// another piece of the same kind could go to the same square, "x" for captures (en passant
// included), "=Q" for promotions, "O-O" / "O-O-O" for castling, "+" for check and "#" for
// mate. An empty text when m is not legal in pos.
std::string sanText(const Position& pos, Move m);
