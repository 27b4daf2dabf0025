#include "eval/evaltables.h"
#include "movegen/movegen.h"

namespace {

constexpr Bitboard RANK_1 = 0x00000000000000ffULL;
constexpr Bitboard RANK_8 = 0xff00000000000000ULL;
constexpr Bitboard RANK_2 = 0x000000000000ff00ULL;
constexpr Bitboard RANK_7 = 0x00ff000000000000ULL;
constexpr Bitboard WHITE_ENEMY_HALF = 0xffffffff00000000ULL;
constexpr Bitboard BLACK_ENEMY_HALF = 0x00000000ffffffffULL;

inline int distance(int a, int b) {
  int dr = (a >> 3) - (b >> 3), df = (a & 7) - (b & 7);
  dr = dr < 0 ? -dr : dr;
  df = df < 0 ? -df : df;
  return dr > df ? dr : df;
}

}  // namespace

ScorePair pawnKingEval(const Position& pos, const EtableEntry*& entry) {
  // 1. Probe.
  etableProbes++;
  EtableEntry& e = etable[pos.pawnKingKey & (ETABLE_SIZE - 1)];
  entry = &e;
  if (e.key == pos.pawnKingKey) {
    etableHits++;
    return e.score;
  }

  // 2. Claim the slot.
  e.key = pos.pawnKingKey;
  for (auto& list : e.passers)
    for (std::uint8_t& s : list) s = 0;

  const Bitboard P[2] = {pos.pieces[WHITE][PAWN], pos.pieces[BLACK][PAWN]};
  const Bitboard W = P[WHITE], B = P[BLACK];
  // A position without a king (only a hand-made one) reads square 63 instead of nothing.
  const int king[2] = {lowBit(pos.pieces[WHITE][KING] | squareBit(63)),
                       lowBit(pos.pieces[BLACK][KING] | squareBit(63))};

  Bitboard att[2], files[2], isoMask[2], support[2], neverDefended[2], openAhead[2], enemySpan[2];
  att[WHITE] = pawnAttacks(W, WHITE);
  att[BLACK] = pawnAttacks(B, BLACK);
  for (int c = 0; c < 2; c++) {
    files[c] = fillUp(fillDown(P[c]));
    isoMask[c] = ~(((files[c] & NOT_FILE_H) << 1) | ((files[c] & NOT_FILE_A) >> 1));
    support[c] = att[c] | ((P[c] & NOT_FILE_H) << 1) | ((P[c] & NOT_FILE_A) >> 1);
  }
  neverDefended[WHITE] = ~fillUp(att[WHITE]);
  neverDefended[BLACK] = ~fillDown(att[BLACK]);
  openAhead[WHITE] = ~fillDown((W >> 8) | B);
  openAhead[BLACK] = ~fillUp((B << 8) | W);
  enemySpan[WHITE] = fillDown(att[BLACK]);
  enemySpan[BLACK] = fillUp(att[WHITE]);

  // 3. Islands.
  ScorePair acc[2] = {islandPenalty[files[WHITE] & 0xff], islandPenalty[files[BLACK] & 0xff]};

  // 4. Structure.
  for (int c = 0; c < 2; c++) {
    const int E = c ^ 1;
    const Bitboard own = P[c];
    acc[c] = addToSum(acc[c], doubledPenalty[popCount(own) - popCount(files[c] & 0xff)]);
    acc[c] = addToSum(acc[c], pawnControl[popCount(att[c])]);

    Bitboard iso = own & isoMask[c];
    acc[c] = addToSum(acc[c], isolatedClosed[popCount(iso & files[E])]);
    acc[c] = addToSum(acc[c], isolatedOpen[popCount(iso & ~files[E])]);

    acc[c] = addToSum(acc[c], duoBonus[popCount(own & support[c])]);

    // Backward: not isolated, not defended, no neighbour beside or behind it.
    Bitboard bc = own & ~isoMask[c] & neverDefended[c] & ~support[c];
    Bitboard stops = c == WHITE ? bc << 8 : bc >> 8;
    acc[c] = addToSum(acc[c], backwardPenalty[popCount(stops & (W | B | att[E]))]);
    acc[c] = addToSum(acc[c], backwardOpen[popCount(stops & att[E] & openAhead[c])]);

    // Passed pawns. A pawn standing on its promotion rank (only in a hand-made position)
    // has no square in front of it and is not taken for a passer.
    Bitboard passers = own & openAhead[c] & ~enemySpan[c] & ~(c == WHITE ? RANK_8 : RANK_1);
    const Bitboard enemyHalf = c == WHITE ? WHITE_ENEMY_HALF : BLACK_ENEMY_HALF;
    int listed = 0;
    for (Bitboard b = passers; b;) {
      int sq = popLowBit(b);
      if (squareBit(sq) & enemyHalf) e.passers[c][listed++] = std::uint8_t(sq);
      int stop = c == WHITE ? sq + 8 : sq - 8;
      acc[WHITE] = addToSum(acc[WHITE], kingPasserDistance[distance(king[WHITE], stop)]);
      acc[BLACK] = addToSum(acc[BLACK], kingPasserDistance[distance(king[BLACK], stop)]);
      acc[c] = addToSum(acc[c], passedBase[c][sq]);
    }

    // Candidates: supported, foremost, free file ahead, at most one enemy pawn to pass.
    for (Bitboard b = own & support[c] & openAhead[c] & ~passers; b;) {
      int sq = popLowBit(b);
      if (popCount(adjacentFrontSpan[c][sq] & P[E]) <= 1) acc[c] = addToSum(acc[c], candidateBonus[c][sq]);
    }
  }

  // 5. Shelter in front of each king and storm against it, by the pawn's absolute rank.
  for (Bitboard b = W & threeFiles[king[WHITE]]; b;) {
    int sq = popLowBit(b);
    acc[WHITE] = addToSum(acc[WHITE], shelter[sq >> 3]);
    if ((sq & 7) == (king[WHITE] & 7)) acc[WHITE] = addToSum(acc[WHITE], shelter[sq >> 3]);
  }
  for (Bitboard b = W & threeFiles[king[BLACK]]; b;) acc[WHITE] = addToSum(acc[WHITE], storm[popLowBit(b) >> 3]);
  for (Bitboard b = B & threeFiles[king[BLACK]]; b;) {
    int sq = popLowBit(b);
    acc[BLACK] = addToSum(acc[BLACK], shelter[7 - (sq >> 3)]);
    if ((sq & 7) == (king[BLACK] & 7)) acc[BLACK] = addToSum(acc[BLACK], shelter[7 - (sq >> 3)]);
  }
  for (Bitboard b = B & threeFiles[king[WHITE]]; b;) acc[BLACK] = addToSum(acc[BLACK], storm[7 - (popLowBit(b) >> 3)]);

  // 6. A king on its first rank with every square in front of it (those of the second rank
  // it attacks) filled by own pawns.
  if (king[WHITE] < 8) {
    const Bitboard front = kingAttacks[king[WHITE]] & RANK_2;
    if ((W & front) == front) acc[WHITE] = addToSum(acc[WHITE], evalParams[P_LUFTP]);
  }
  if (king[BLACK] >= 56) {
    const Bitboard front = kingAttacks[king[BLACK]] & RANK_7;
    if ((B & front) == front) acc[BLACK] = addToSum(acc[BLACK], evalParams[P_LUFTP]);
  }

  // 7. Store and return.
  e.score = subPair(acc[WHITE], acc[BLACK]);
  return e.score;
}
