// perft: the number of leaf nodes of the legal move tree to a fixed depth, counted with the
// engine's own generator (genAllMoves), make and the legality test kingInCheck. Used by
// varn-tool, the tests and the benchmarks; the engine itself never calls it.
#pragma once

#include "board/board.h"

// Generator buffer per ply: a side of at most 16 pieces never has more pseudo-legal moves
// (15 queens of 27 moves and a king of 10 stay below it).
constexpr int PERFT_MOVE_BUFFER = 512;

std::uint64_t perft(const Position& pos, int depth);

// The same count through the search's staged generator (genInit/nextMove), which hands out
// queen promotions only: it matches perft wherever no under-promotion is met.
std::uint64_t perftStaged(const Position& pos, int depth);

// The legal root moves in generation order with the leaf count below each; returns how many
// there are. moves and counts need PERFT_MOVE_BUFFER entries. staged: use perftStaged.
int perftDivide(const Position& pos, int depth, Move* moves, std::uint64_t* counts,
                bool staged = false);

// Whether perft may run on pos: the engine's own playability rule (positionPlayable).
bool perftPlayable(const Position& pos);
