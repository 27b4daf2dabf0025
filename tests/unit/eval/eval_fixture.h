// Helpers of the evaluation tests: positions from FEN with the root fields the search
// driver would fill, and the default weights restored around every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "eval/evaltables.h"

inline Position evalPosition(const char* fen) {
  Position pos{};
  readFen(pos, fen);
  pos.psq = computePsq(pos);
  pos.phase = computePhase(pos);
  return pos;
}

// The same position with the colours swapped: every square mirrored vertically and the
// other side to move.
inline Position colourMirror(const Position& pos) {
  Position m = pos;
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < 7; t++) {
      Bitboard b = pos.pieces[c][t], out = 0;
      while (b) out |= squareBit(popLowBit(b) ^ 56);
      m.pieces[c ^ 1][t] = out;
    }
  Bitboard moved = 0;
  for (Bitboard b = pos.moved; b;) moved |= squareBit(popLowBit(b) ^ 56);
  m.moved = moved;
  m.ep = pos.ep ? squareBit(lowBit(pos.ep) ^ 56) : 0;
  m.ctm = pos.ctm ^ 1;
  m.key = computeKey(m);
  m.pawnKingKey = computePawnKingKey(m);
  m.psq = computePsq(m);
  m.phase = computePhase(m);
  m.prev = nullptr;
  return m;
}

inline void restoreDefaultWeights() {
  setDefaultEvalParams();
  rebuildEvalTables();
}

// Keeps the listed weights at their current values and sets every other one to 0, so that
// an evaluation shows the listed terms alone.
inline void onlyWeights(std::initializer_list<EvalParam> keep) {
  ScorePair kept[EVAL_PARAM_COUNT];
  for (int i = 0; i < EVAL_PARAM_COUNT; i++) kept[i] = evalParams[i];
  for (ScorePair& w : evalParams) w = 0;
  for (EvalParam p : keep) evalParams[p] = kept[p];
  rebuildEvalTables();
}

// Every test starts and ends with the default tables and empty caches.
class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override { restoreDefaultWeights(); }
  void TearDown() override { restoreDefaultWeights(); }
};

inline ScorePair pair(int mg, int eg) { return makePair(mg, eg); }

// Prints pairs as (mg, eg) in failure messages.
struct Lanes {
  int mg, eg;
  bool operator==(const Lanes&) const = default;
};
inline Lanes lanesOf(ScorePair p) { return {mgOf(p), egOf(p)}; }
inline std::ostream& operator<<(std::ostream& os, const Lanes& l) {
  return os << "(" << l.mg << ", " << l.eg << ")";
}
