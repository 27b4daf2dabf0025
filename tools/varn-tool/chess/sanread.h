// Moves and positions read from game records: standard algebraic notation (SAN) resolved
// against the engine's own legal moves, and a FEN taken from outside checked before use.
// Pure functions over text: no file is read, nothing is printed, nothing ends the process.
#pragma once

#include <string>
#include <string_view>

#include "board/board.h"

// Makes a legal move m of cur into next and sets next.incheck.
void playLegalMove(const Position& cur, Position& next, Move m);

// The legal move of pos that `san` names, or 0 with *error set. Accepted forms: SAN as
// written by most programs ("Nbd7", "exd6", "e8=Q+", "O-O-O#"), castling with letter O or
// digit 0, promotion with or without '=' (piece letter upper or lower case), the capture
// sign 'x' or ':', an "e.p." suffix, annotation marks ("!", "?!", ...) glued to the move,
// and long algebraic notation ("Ng1f3", "e2-e4", "e7e8q").
Move sanToMove(const Position& pos, std::string_view san, const char** error);

// Sets pos up from a FEN given from outside: it must have a board field followed by a blank
// and the side-to-move letter 'w' or 'b', and describe a playable position. On failure
// returns false with *error set; pos is then unspecified. psq and phase are filled in.
bool setUpFen(Position& pos, std::string_view fen, std::string* error);
