// Shared helpers of the board tests: reading a FEN with its from-scratch psq and phase, and
// comparing records field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

// psq and phase summed over the board from pieceSquare and the phase weights.
inline ScorePair scratchPsq(const Position& pos) {
  ScorePair sum = 0;
  for (int c = 0; c < 2; c++)
    for (int t = PAWN; t <= KING; t++)
      for (Bitboard b = pos.pieces[c][t]; b;) sum = addPair(sum, pieceSquare[c][t][popLowBit(b)]);
  return sum;
}

inline int scratchPhase(const Position& pos) {
  int phase = 0;
  for (int c = 0; c < 2; c++)
    phase += popCount(pos.pieces[c][BISHOP]) + 2 * popCount(pos.pieces[c][ROOK]) +
             6 * popCount(pos.pieces[c][QUEEN]);
  return phase;
}

// The legal moves of pos into out (at least 256 long), in the generator's order; their count.
inline int legalMovesOf(const Position& pos, Move* out) {
  Move moves[256];
  const int n = genAllMoves(pos, moves);
  int count = 0;
  for (int i = 0; i < n; i++) {
    Position child;
    if (make(pos, child, moves[i]) && !kingInCheck(child, pos.ctm)) out[count++] = moves[i];
  }
  return count;
}

// A record as the search driver sets up a root: FEN fields plus psq and phase.
inline Position rootOf(const char* fen) {
  Position pos{};
  readFen(pos, fen);
  pos.psq = scratchPsq(pos);
  pos.phase = scratchPhase(pos);
  return pos;
}

inline bool samePosition(const Position& a, const Position& b) {
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < 7; t++)
      if (a.pieces[c][t] != b.pieces[c][t]) return false;
  return a.ctm == b.ctm && a.incheck == b.incheck && a.moved == b.moved && a.ep == b.ep &&
         a.key == b.key && a.pawnKingKey == b.pawnKingKey && a.psq == b.psq &&
         a.phase == b.phase && a.last == b.last && a.movedPiece == b.movedPiece &&
         a.capturedPiece == b.capturedPiece && a.prev == b.prev;
}

inline std::string fenOf(const Position& pos) {
  char out[96];
  writeFen(pos, out);
  return out;
}

// pieceSquare filled with random words over the whole 31-bit lanes for the life of a test,
// so psq is checked with values that wrap in both lanes (the engine's own table may still be
// zero here).
class RandomPieceSquareTest : public testing::Test {
 protected:
  explicit RandomPieceSquareTest(std::uint64_t seed) : seed(seed) {}
  void SetUp() override {
    std::memcpy(saved, pieceSquare, sizeof saved);
    std::mt19937_64 gen(seed);
    for (auto& colour : pieceSquare)
      for (auto& type : colour)
        for (auto& v : type) v = gen() & PAIR_MASK;
  }
  void TearDown() override { std::memcpy(pieceSquare, saved, sizeof saved); }

 private:
  std::uint64_t seed;
  ScorePair saved[2][8][64];
};

// Every field that make keeps incrementally, against a computation from scratch.
inline void expectScratchEqual(const Position& pos) {
  EXPECT_EQ(pos.key, computeKey(pos));
  EXPECT_EQ(pos.pawnKingKey, computePawnKingKey(pos));
  EXPECT_EQ(pos.psq, scratchPsq(pos));
  EXPECT_EQ(pos.phase, scratchPhase(pos));
  Bitboard seen = 0;
  for (int c = 0; c < 2; c++) {
    Bitboard all = 0;
    for (int t = PAWN; t <= KING; t++) {
      EXPECT_EQ(pos.pieces[c][t] & seen, 0u) << "two pieces on one square";
      seen |= pos.pieces[c][t];
      all |= pos.pieces[c][t];
    }
    EXPECT_EQ(pos.pieces[c][0], all);
  }
}
