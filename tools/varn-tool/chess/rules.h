// The rules of a game as the tools keep them: the legal moves of a position (the engine
// library's generator, make and check test), moves given as coordinate text checked against
// them, the endings the match runner adjudicates besides mate and stalemate, and the
// material count of its style figures. Nothing here allocates or keeps state between calls.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"

// Room for the legal moves of a position (at most 218).
constexpr int LEGAL_MOVE_BUFFER = 256;

// The legal moves of a playable position in generation order (genAllMoves filtered by make
// and kingInCheck, key bits cleared); returns the count. out needs LEGAL_MOVE_BUFFER entries.
int legalMoves(const Position& pos, Move* out);

// The legal move of pos whose coordinate text is `text`, or 0 when there is none (castling
// king-takes-rook when chess960 is on).
Move legalMoveOfText(const Position& pos, const char* text);

// Plays the legal move whose coordinate text (e2e4, e7e8q, e1g1) is `text` from pos into
// next (next.incheck set). False, next untouched, when no legal move has that text.
bool playMoveText(const Position& pos, Position& next, const char* text);

// Plays the legal move m into next (next.incheck set); false if m is not legal in pos.
bool playMove(const Position& pos, Position& next, Move m);

// Neither side can ever mate: bare kings, a lone knight or bishop against a bare king, or
// bishops only (any number, both sides) all standing on squares of one colour.
bool deadPosition(const Position& pos);

// What the rules say of the position line[ply] of a game whose positions are line[0..ply],
// each made from the one before, with `quiet` plies since the last capture or pawn move
// (those the starting FEN counts included): the first that holds of no legal move (mate or
// stalemate), the third occurrence of the position (same side to move, castling rights and
// en-passant square), fifty moves of each side without a capture or pawn move, and a dead
// position. The match runner asks before every move, and the opening reader asks of the
// position an opening reaches, so that no game starts already over.
enum class Verdict { Playing, Mate, Stalemate, Repetition, FiftyMoves, DeadPosition };
Verdict rulesVerdict(const Position* line, int ply, int quiet);

// The count of plies without a capture or pawn move after the move m made `next`.
inline int quietAfter(int quiet, const Position& next, Move m) {
  return next.movedPiece == PAWN || next.capturedPiece || moveKind(m) == KIND_EP ? 0 : quiet + 1;
}

// Material in pawn units (pawn 1, knight and bishop 3, rook 5, queen 9) of one colour.
int materialPoints(const Position& pos, int colour);

// The FEN of Chess960 start position n (0..959, Scharnagl's numbering: 518 is the standard
// start), castling field KQkq (its rooks are the outermost), six fields.
std::string chess960Start(int n);
