/*
 * Turns the weights in evalParams and the fixed shapes below into the lookup tables that the
 * evaluation indexes by square, count or rank. initEval runs the steps in order at startup:
 * geometry, default weights, then rebuildEvalTables; loadPersonality repeats only the last one
 * after changing weights. Within the rebuild, pieceSquare is built in layers, first cleared, then
 * given its shapes, then its material. The transposition table and evaluation caches are cleared
 * last, so that no score from old weights is reused.
 */
#include <algorithm>
#include <cmath>

#include "eval/evaltables.h"
#include "search/search.h"

// Black's entries are stored negated, so adding the entries of both colours gives the balance from
// White's side, as computePsq relies on.
ScorePair pieceSquare[2][8][64];
int pieceValue[7];

// Indexed by a mask of the files that hold own pawns, bit 0 being the a-file.
ScorePair islandPenalty[256];
ScorePair knightMobility[16];
ScorePair bishopMobility[16];
ScorePair rookMobility[16];
// A queen can reach 27 squares and so needs 32 entries; the other pieces reach at most 14, which
// fits in 16.
ScorePair queenMobility[32];
ScorePair kingAttack[KING_ATTACK_SIZE];
ScorePair kingPasserDistance[8];
ScorePair doubledPenalty[COUNT_TABLE_SIZE];
ScorePair duoBonus[COUNT_TABLE_SIZE];
ScorePair isolatedClosed[COUNT_TABLE_SIZE];
ScorePair isolatedOpen[COUNT_TABLE_SIZE];
ScorePair backwardPenalty[COUNT_TABLE_SIZE];
ScorePair backwardOpen[COUNT_TABLE_SIZE];
ScorePair knightPawns[COUNT_TABLE_SIZE];
ScorePair bishopOtherColour[COUNT_TABLE_SIZE];
ScorePair bishopSameColour[COUNT_TABLE_SIZE];
ScorePair rookPawns[COUNT_TABLE_SIZE];
ScorePair blockedPawns[COUNT_TABLE_SIZE];
ScorePair minorBehindPawn[COUNT_TABLE_SIZE];
ScorePair pawnThreat[COUNT_TABLE_SIZE];
ScorePair outpostBonus[COUNT_TABLE_SIZE];
ScorePair pawnControl[COUNT_TABLE_SIZE];
int tempo[64];
ScorePair shelter[8];
ScorePair storm[8];
// Unlike pieceSquare, the passer and candidate tables hold values from the pawn's own side for
// both colours, because the callers add them to that colour's sum and subtract the sums later.
ScorePair passedBase[2][64];
ScorePair passedFree[2][64];
ScorePair passedBlocked[2][64];
ScorePair candidateBonus[2][64];
Bitboard adjacentFrontSpan[2][64];

// Indexed by piece type. pieceTerms adds one weight per piece that reaches the king zone: a knight
// and a queen give 9 + 5 = 14, which kingAttackShape turns into 12 * 12 = 144 units.
const int kingAttackWeight[7] = {0, 0, 9, 4, 6, 5, 0};

namespace {

// ---------------------------------------------------------------------------------------
// Constant shapes, independent of the weights.
const int mobilityPivot[4] = {6, 7, 8, 14};  // knight, bishop, rook, queen
const int passerProximityShape[8] = {13, 9, 6, 4, 3, 2, 1, 0};
const int shelterShape[8] = {0, 27, 22, 10, 5, 0, 0, 0};
const int stormShape[8] = {6, 0, 0, 6, 13, 45, 0, 0};
const int pawnFileShapeMg[8] = {-12, -2, 4, 10, 10, 4, -2, -12};
const int pawnFileShapeEg[8] = {3, 1, -1, -3, -3, -1, 1, 3};
const int pawnRankShape[8] = {0, -1, 0, 2, 4, 6, 6, 0};

// The curve is continuous where it goes flat: at 41 the square is 39 * 39 = 1521, the same as the
// constant beyond it.
int kingAttackShape(int i) { return i < 2 ? 0 : i > 41 ? 1521 : (i - 2) * (i - 2); }

// Piece shapes as white sees the board: row 0 is rank 8, row 7 rank 1; columns are the
// files a, b, c, d (e-h mirror them). Each entry is {middle game, end game}.
struct ShapeEntry {
  int mg, eg;
};
using PieceShape = ShapeEntry[8][4];

const PieceShape knightShape = {
    {{-55, -40}, {-3, -3}, {-1, -1}, {0, 0}},     {{-5, -5}, {-1, -1}, {2, 2}, {3, 3}},
    {{-4, -4}, {0, 0}, {3, 3}, {5, 5}},           {{-4, -4}, {0, 0}, {3, 3}, {5, 5}},
    {{-5, -5}, {-1, -1}, {2, 2}, {3, 3}},         {{-7, -7}, {-3, -3}, {-1, -1}, {0, 0}},
    {{-10, -10}, {-7, -7}, {-5, -5}, {-4, -4}},   {{-15, -15}, {-12, -12}, {-10, -10}, {-9, -9}},
};
const PieceShape bishopShape = {
    {{-4, -1}, {-5, -2}, {-5, -2}, {-4, -1}}, {{-6, -2}, {3, 1}, {5, 2}, {2, 1}},
    {{-7, -2}, {4, 1}, {6, 2}, {5, 2}},       {{-7, -2}, {0, 0}, {4, 1}, {9, 3}},
    {{-6, -2}, {1, 0}, {5, 2}, {10, 3}},      {{-6, -2}, {3, 1}, {5, 2}, {4, 1}},
    {{-5, -2}, {2, 1}, {2, 1}, {-1, 0}},      {{-3, -1}, {-6, -2}, {-8, -3}, {-9, -3}},
};
const PieceShape rookShape = {
    {{-3, 0}, {0, 0}, {3, 0}, {6, 0}},   {{-2, 3}, {1, 3}, {4, 3}, {7, 3}},
    {{-3, 2}, {0, 2}, {3, 2}, {6, 2}},   {{-4, 1}, {-1, 1}, {2, 1}, {5, 1}},
    {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},  {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
    {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},  {{-4, 0}, {-1, 0}, {2, 0}, {5, 0}},
};
const PieceShape queenShape = {
    {{-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}}, {{-6, -6}, {0, 0}, {0, 0}, {0, 0}},
    {{-6, -6}, {0, 0}, {5, 5}, {5, 5}},       {{-6, -6}, {0, 0}, {5, 5}, {9, 9}},
    {{-6, -6}, {0, 0}, {5, 5}, {9, 9}},       {{-6, -6}, {0, 0}, {5, 5}, {5, 5}},
    {{-6, -6}, {0, 0}, {0, 0}, {0, 0}},       {{-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}},
};
// The middle-game values improve toward the own first rank, while the end-game values peak at 0 on
// d5 and e5.
const PieceShape kingShape = {
    {{-64, -72}, {-58, -52}, {-81, -40}, {-97, -36}},
    {{-57, -52}, {-51, -32}, {-75, -20}, {-91, -16}},
    {{-50, -40}, {-44, -20}, {-69, -8}, {-86, -4}},
    {{-43, -36}, {-37, -16}, {-63, -4}, {-80, 0}},
    {{-36, -40}, {-30, -20}, {-57, -8}, {-75, -4}},
    {{-29, -52}, {-23, -32}, {-51, -20}, {-70, -16}},
    {{-13, -72}, {-7, -52}, {-36, -40}, {-56, -36}},
    {{-8, -100}, {-2, -80}, {-32, -68}, {-53, -64}},
};

ScorePair param(EvalParam p) { return evalParams[p]; }

// Lane-by-lane product of two integers, each lane cut to 31 bits.
ScorePair lanes(std::int64_t mg, std::int64_t eg) { return makePair(int(mg), int(eg)); }

// The mobility curve: w times the growth of sqrt(m + 1.5) from m = 0, in units of that
// growth between p - 0.5 and p + 0.5, truncated toward zero.
// Large weights can take the value past 32 bits; the lane keeps its low 31 bits anyway.
std::int64_t mobilityCurve(int m, int p, int w) {
  double grow = std::sqrt(m + 1.5) - std::sqrt(1.5);
  // The sqrt(1.5) terms cancel on paper, but dropping them could change the last bit of the
  // quotient and so the truncated result.
  double unit = (std::sqrt(p + 2.0) - std::sqrt(1.5)) - (std::sqrt(p + 1.0) - std::sqrt(1.5));
  return std::int64_t(std::trunc(double(w) * grow / unit));
}

// Each curve value is truncated before the pivot's is subtracted, so the order matters. With pivot
// 6 and weight 10, m = 8 gives 101 - 82 = 19, whereas truncating the difference 18.81 would give
// 18. Entry 0 is -82.
void fillMobility(ScorePair* table, int size, int pivot, ScorePair w) {
  int wm = mgOf(w), we = egOf(w);
  for (int m = 0; m < size; m++)
    table[m] = lanes(mobilityCurve(m, pivot, wm) - mobilityCurve(pivot, pivot, wm),
                     mobilityCurve(m, pivot, we) - mobilityCurve(pivot, pivot, we));
}

ScorePair truncScaled(ScorePair v, double factor) {
  return lanes(std::int64_t(std::trunc(factor * mgOf(v))), std::int64_t(std::trunc(factor * egOf(v))));
}

// Assigns rather than adds, so it must run before the material step. Row 7 is the own first rank:
// i = 56 is a1 for White after the flip by 56, and a8 for Black without it.
void fillPieceShape(int type, const PieceShape& shape, ScorePair m) {
  for (int i = 0; i < 64; i++) {
    int row = i >> 3, file = i & 7;
    const ShapeEntry& e = shape[row][file < 4 ? file : 7 - file];
    // Multiplied in 64 bits, because a 31-bit weight times a shape entry can overflow an int.
    ScorePair v = lanes(std::int64_t(e.mg) * mgOf(m), std::int64_t(e.eg) * egOf(m));
    pieceSquare[WHITE][type][i ^ 56] = v;
    pieceSquare[BLACK][type][i] = negPair(v);
  }
}

// The step of 2 in the file loop skips the pawn's own file. For e4, White gets d5-d8 and f5-f8,
// Black d1-d3 and f1-f3.
void initAdjacentFrontSpan() {
  for (int sq = 0; sq < 64; sq++) {
    int file = sq & 7, rank = sq >> 3;
    Bitboard white = 0, black = 0;
    for (int r = 0; r < 8; r++)
      for (int f = file - 1; f <= file + 1; f += 2) {
        if (f < 0 || f > 7) continue;
        if (r > rank) white |= squareBit(r * 8 + f);
        if (r < rank) black |= squareBit(r * 8 + f);
      }
    adjacentFrontSpan[WHITE][sq] = white;
    adjacentFrontSpan[BLACK][sq] = black;
  }
}

}  // namespace

// The default weights must be in place before the rebuild, which reads them.
void initEval() {
  initAdjacentFrontSpan();
  initKpk();
  setDefaultEvalParams();
  rebuildEvalTables();
}

// Must follow every change to evalParams, since pieceTerms also reads some weights directly and
// would otherwise mix new weights with old tables. The psq sum stored in a Position is not
// recomputed here.
void rebuildEvalTables() {
  // 1. Pawn islands: runs of files holding own pawns, the first one free.
  for (int i = 0; i < 256; i++) {
    // Counts the files where a run starts. Pawns on a, b, e, f and h make three runs and cost two
    // penalties; the max keeps an empty mask from giving -1.
    int runs = 0;
    for (int f = 0; f < 8; f++)
      if ((i >> f & 1) && (f == 0 || !(i >> (f - 1) & 1))) runs++;
    islandPenalty[i] = mulPair(param(P_ISLANDS), std::max(runs - 1, 0));
  }

  // 2. Mobility curves, 0 at the pivot.
  fillMobility(knightMobility, 16, mobilityPivot[0], param(P_NMOB));
  fillMobility(bishopMobility, 16, mobilityPivot[1], param(P_BMOB));
  fillMobility(rookMobility, 16, mobilityPivot[2], param(P_RMOB));
  fillMobility(queenMobility, 32, mobilityPivot[3], param(P_QMOB));

  // 3. King attack.
  for (int i = 0; i < KING_ATTACK_SIZE; i++) kingAttack[i] = mulPair(param(P_KSAREA), kingAttackShape(i));

  // 4. King-to-passer proximity.
  for (int d = 0; d < 8; d++) kingPasserDistance[d] = mulPair(param(P_KPPDIST), passerProximityShape[d]);

  // 5. Count tables.
  for (int n = 0; n < COUNT_TABLE_SIZE; n++) {
    doubledPenalty[n] = mulPair(param(P_PDOUBLED), n);
    duoBonus[n] = mulPair(param(P_DUOFENDED), n);
    isolatedClosed[n] = mulPair(param(P_ISOH), n);
    isolatedOpen[n] = mulPair(param(P_ISOO), n);
    backwardPenalty[n] = mulPair(param(P_PBKWD), n);
    // Comes on top of backwardPenalty: a stop square attacked by an enemy pawn counts in both when
    // the file ahead is open.
    backwardOpen[n] = mulPair(param(P_BLOCKEDOPEN), n);
    // Zero at five own pawns, with the sign changing there: factor 3 with eight pawns, -5 with
    // none.
    knightPawns[n] = mulPair(param(P_NWP), n - 5);
    bishopOtherColour[n] = mulPair(param(P_BWP), n);
    // The opposite signs make a bishop's term a difference: a light-squared bishop with three own
    // pawns on light squares and five on dark gets 5 - 3 = 2 units.
    bishopSameColour[n] = mulPair(param(P_BWP), -n);
    rookPawns[n] = mulPair(param(P_RWP), n - 5);
    blockedPawns[n] = mulPair(param(P_PMOB), n);
    minorBehindPawn[n] = mulPair(param(P_MINORBEHIND), n);
    pawnThreat[n] = mulPair(param(P_PTHREAT), n);
    outpostBonus[n] = mulPair(param(P_OUTPOST), n);
    pawnControl[n] = mulPair(param(P_PREDUNDANT), n);
  }

  // 6. Side-to-move bonus, blended by phase and rounded (halves up for sums >= 0).
  for (int i = 0; i < 64; i++) {
    // Entries past 24 repeat the full middle-game value.
    int p = std::min(i, 24);
    std::int64_t sum = std::int64_t(p) * mgOf(param(P_HMB)) + std::int64_t(24 - p) * egOf(param(P_HMB));
    // The factor is 1/24. With lanes 10 and 4 at phase 15, the sum 150 + 36 = 186 gives 7.75,
    // rounded to 8.
    tempo[i] = int(std::trunc(double(sum) * 0.041666666666666664 + 0.5));
  }

  // 7. Shelter and storm by absolute rank.
  for (int r = 0; r < 8; r++) {
    shelter[r] = mulPair(param(P_KSDEFM), shelterShape[r]);
    storm[r] = mulPair(param(P_KSATTM), stormShape[r]);
  }

  // 8. Clear pieceSquare.
  for (auto& colour : pieceSquare)
    for (auto& type : colour)
      for (ScorePair& v : type) v = 0;

  // 9. Passed pawns by relative rank.
  ScorePair passed = param(P_PASSED), inc = param(P_PPINC);
  // The increments grow as 1, 3, 6, 10: with passed 20 and inc 10, relative ranks two to seven get
  // 20, 20, 30, 50, 80, 120.
  const ScorePair base[8] = {0,
                             passed,
                             passed,
                             addPair(passed, inc),
                             addPair(passed, mulPair(inc, 3)),
                             addPair(passed, mulPair(inc, 6)),
                             addPair(passed, mulPair(inc, 10)),
                             0};
  for (int c = 0; c < 2; c++)
    for (int sq = 0; sq < 64; sq++) {
      ScorePair b = base[c == WHITE ? sq >> 3 : 7 - (sq >> 3)];
      passedBase[c][sq] = b;
      // Added to passedBase, not used in its place: a base of 120 becomes 168 when the pawn is
      // free and 108 when blocked. Only passers in the enemy half are listed for this.
      passedFree[c][sq] = truncScaled(b, 0.4);
      passedBlocked[c][sq] = truncScaled(b, -0.1);
      candidateBonus[c][sq] = lanes(std::int64_t(3) * mgOf(b) / 4, std::int64_t(3) * egOf(b) / 4);
    }

  // 10. Pawn piece-square values; the centre files count the rank shape twice in the
  // middle game.
  ScorePair pm = param(P_PTABM);
  for (int sq = 0; sq < 64; sq++) {
    int f = sq & 7, r = sq >> 3;
    std::int64_t mg = std::int64_t(mgOf(pm)) * (pawnRankShape[r] + pawnFileShapeMg[f]);
    // On d4 the middle-game factor is 2 + 10 + 2 = 14, the end-game factor 2 - 3 = -1.
    if (f == 3 || f == 4) mg += std::int64_t(mgOf(pm)) * pawnRankShape[r];
    std::int64_t eg = std::int64_t(egOf(pm)) * (pawnRankShape[r] + pawnFileShapeEg[f]);
    pieceSquare[WHITE][PAWN][sq] = lanes(mg, eg);
    pieceSquare[BLACK][PAWN][sq ^ 56] = negPair(lanes(mg, eg));
  }

  // 11. Piece shapes.
  fillPieceShape(KNIGHT, knightShape, param(P_NTABM));
  fillPieceShape(BISHOP, bishopShape, param(P_BTABM));
  fillPieceShape(ROOK, rookShape, param(P_RTABM));
  fillPieceShape(QUEEN, queenShape, param(P_QTABM));
  fillPieceShape(KING, kingShape, param(P_KTABM));

  // 12. Material; kings have none.
  const EvalParam material[6] = {P_PVAL, P_PVAL, P_NVAL, P_BVAL, P_RVAL, P_QVAL};
  // The extra first element of material lets the piece type index it directly. Black's entries are
  // already negated, so its material is subtracted.
  for (int t = PAWN; t <= QUEEN; t++)
    for (int sq = 0; sq < 64; sq++) {
      pieceSquare[WHITE][t][sq] = addPair(pieceSquare[WHITE][t][sq], param(material[t]));
      pieceSquare[BLACK][t][sq] = subPair(pieceSquare[BLACK][t][sq], param(material[t]));
    }

  // 13. Centipawn values for the search, from the larger lane.
  pieceValue[0] = pieceValue[KING] = 0;
  for (int t = PAWN; t <= QUEEN; t++) {
    ScorePair v = param(material[t]);
    pieceValue[t] = std::max(mgOf(v), egOf(v)) / 10;
  }

  // 14. Nothing scored with the old weights may survive.
  ttClear(tt);
  // The cache probes compare only keys, which would still match after a weight change and return
  // the old scores.
  clearEvalCaches();
}
