// Static exchange evaluation on one square, in pawn units: every capture on the to-square is
// played out with the least valuable piece first, and either side may stop when going on
// would lose. Pins, checks and promotions during the exchange are ignored.
#include "movegen/movegen.h"
#include "movegen/pawnsets.h"

#include <cstring>

namespace {

// A white and a black set side by side, in one SSE2 register where the machine has one.
typedef Bitboard BitboardPair __attribute__((vector_size(16)));

// pawnCapturers.on[t]: the squares from which a white pawn and a black pawn capture on t.
struct PawnCapturers {
  alignas(16) Bitboard on[64][2];
};

constexpr PawnCapturers makePawnCapturers() {
  PawnCapturers p{};
  for (int t = 0; t < 64; t++) {
    p.on[t][WHITE] = pawnAttackSet(BLACK, squareBit(t));
    p.on[t][BLACK] = pawnAttackSet(WHITE, squareBit(t));
  }
  return p;
}

constexpr PawnCapturers pawnCapturers = makePawnCapturers();

// Indexed by piece type like seeValue; the queen is worth 9 as the first victim or first
// mover and 10 once it enters the exchange as a recapturing piece.
constexpr int recaptureValue[8] = {0, 1, 3, 3, 5, 10, 999, 0};
constexpr int threatValue[8] = {0, 2, 6, 6, 9, 17, 999, 0};

constexpr int SEE_BOUND = 9999;

// Whether the lowest piece of a slider set reaches t, nothing of occ standing between: the
// exchange lets only that one of a type capture (a blocked one passes to the next type).
inline bool lowestReaches(Bitboard set, int t, Bitboard occ) { return set && !(between[lowBit(set)][t] & occ); }

// The exchange value for the side s that makes the move f -> t.
//
// Every piece that bears on t through any number of other pieces is in its colour's attacker
// sets from the start; a slider only captures once the pieces between it and t are gone, so
// x-rays need no special handling. The value is the minimax over "stop here" or "capture
// again" at every turn; it is kept as a window [lo, hi] of the material balance from s's view
// (s raises lo, the opponent lowers hi), and the loop ends as soon as the balance on the board
// falls outside the window, when no later capture can change the outcome.
//
// The side s may always stop after the first recapture, so the value is never below
// firstValue[victim] - firstValue[mover]: seeNegative leans on that.
int playOut(const Position& pos, int s, int f, int t, int victim, int mover, const int* firstValue) {
  const int o = s ^ 1;

  // attackers[type][colour]. Each type's two sets are filled together, one 128-bit AND of
  // both colours' pieces with the reach and with `keep`, which drops the mover from s's sets
  // and the victim from o's. Built one 64-bit half at a time in general registers instead,
  // the 32-bit program paid a store-forwarding stall on nearly every set; `keep` is loaded
  // from the squares each colour drops for the same reason.
  alignas(16) Bitboard attackers[7][2];
  const int whiteDrops = s == WHITE ? f : t, blackDrops = s == WHITE ? t : f;
  const BitboardPair keep = ~BitboardPair{squareBit(whiteDrops), squareBit(blackDrops)};
  const Bitboard* w = pos.pieces[WHITE];
  const Bitboard* b = pos.pieces[BLACK];
  const auto fill = [&](int type, BitboardPair reach) {
    const BitboardPair set = BitboardPair{w[type], b[type]} & reach & keep;
    std::memcpy(attackers[type], &set, sizeof set);
  };
  BitboardPair pawnReach;
  std::memcpy(&pawnReach, pawnCapturers.on[t], sizeof pawnReach);
  fill(PAWN, pawnReach);
  fill(KNIGHT, BitboardPair{} | knightAttacks[t]);
  fill(BISHOP, BitboardPair{} | diagonalLines[t]);
  fill(ROOK, BitboardPair{} | straightLines[t]);
  fill(QUEEN, BitboardPair{} | queenLines[t]);
  fill(KING, BitboardPair{} | kingAttacks[t]);
  Bitboard occ = occupied(pos) & keep[0] & keep[1];

  int balance = firstValue[victim];  // material won by s so far
  int onTarget = firstValue[mover];  // value of the piece now standing on t
  int lo = -SEE_BOUND, hi = SEE_BOUND;
  for (int side = o;; side ^= 1) {
    // The side to capture may stop at the present balance.
    if (side == o) {
      if (balance <= lo) return lo;
      if (balance < hi) hi = balance;
    } else {
      if (balance >= hi) return hi;
      if (balance > lo) lo = balance;
    }
    // Its least valuable capturer: pawn, knight, then the lowest bishop, rook or queen only
    // if nothing stands between it and t (a blocked one passes the turn to the next type),
    // then the king.
    const auto a = [&](int type) -> Bitboard& { return attackers[type][side]; };
    int type = NO_PIECE;
    if (a(PAWN)) type = PAWN;
    else if (a(KNIGHT)) type = KNIGHT;
    else if (lowestReaches(a(BISHOP), t, occ)) type = BISHOP;
    else if (lowestReaches(a(ROOK), t, occ)) type = ROOK;
    else if (lowestReaches(a(QUEEN), t, occ)) type = QUEEN;
    else if (a(KING)) type = KING;
    if (type == NO_PIECE) return side == o ? hi : lo;

    balance += side == o ? -onTarget : onTarget;
    onTarget = recaptureValue[type];
    const Bitboard from = a(type) & (0 - a(type));
    a(type) ^= from;
    occ &= ~from;
  }
}

// seeNegative's play-out, for the few exchanges its shortcuts leave open, out of line: inlined
// there, its registers would be saved and restored at every call of the test.
[[gnu::noinline]] bool playOutLoses(const Position& pos, int s, int f, int t, int victim,
                                    int mover) {
  return playOut(pos, s, f, t, victim, mover, seeValue) < 0;
}

int exchange(const Position& pos, Move m, int flip, const int* firstValue) {
  const int s = (pos.ctm ^ flip) & 1;
  const int f = moveFrom(m), t = moveTo(m);
  // A move onto an empty square (a passer's step) takes nothing: one test of the union.
  const bool takes = f != t && (pos.pieces[s ^ 1][ALL] & squareBit(t));
  const int victim = takes ? pieceTypeOn(pos, s ^ 1, t) : NO_PIECE;
  return playOut(pos, s, f, t, victim, pieceTypeOn(pos, s, f), firstValue);
}

}  // namespace

int see(const Position& pos, Move m, int flip) { return exchange(pos, m, flip, seeValue); }

bool seeNegative(const Position& pos, Move m) {
  const int s = pos.ctm & 1;
  const int f = moveFrom(m), t = moveTo(m);
  const int victim = f == t ? NO_PIECE : pieceTypeOn(pos, s ^ 1, t);
  return seeNegative(pos, m, victim, pieceTypeOn(pos, s, f));
}

bool seeNegative(const Position& pos, Move m, int victim, int mover) {
  const int s = pos.ctm & 1;
  const int f = moveFrom(m), t = moveTo(m);
  // Taking a piece worth at least the taker cannot lose.
  const int gain = seeValue[victim] - seeValue[mover];
  if (gain >= 0) return false;
  // The opponent's first recapture X, chosen as the play-out chooses it, caps the value:
  // after it, s wins back at most X. Without one, s keeps the victim.
  const int o = s ^ 1;
  const Bitboard* p = pos.pieces[o];
  const Bitboard T = squareBit(t), F = squareBit(f);
  Bitboard occ = occupied(pos) & ~(F | T);  // the mover has left f, the victim t
  Bitboard x;  // X's type set; X is its lowest piece
  int first;
  if ((x = p[PAWN] & pawnCapturers.on[t][o])) {
    first = PAWN;
  } else if ((x = p[KNIGHT] & knightAttacks[t])) {
    first = KNIGHT;
  } else {
    // The lowest slider of a type, and only if its line to t is clear.
    const Bitboard b = p[BISHOP] & diagonalLines[t] & ~T, r = p[ROOK] & straightLines[t] & ~T;
    const Bitboard q = p[QUEEN] & queenLines[t] & ~T;
    if (lowestReaches(b, t, occ)) x = b, first = BISHOP;
    else if (lowestReaches(r, t, occ)) x = r, first = ROOK;
    else if (lowestReaches(q, t, occ)) x = q, first = QUEEN;
    else if ((x = p[KING] & kingAttacks[t])) first = KING;
    else return false;
  }
  if (gain + recaptureValue[first] < 0) return true;
  // If s cannot answer X (X gone from its square, which may uncover a slider of s's), the
  // exchange ends at the loss of the mover.
  occ &= ~(x & (0 - x));
  const Bitboard* mine = pos.pieces[s];
  const Bitboard b = mine[BISHOP] & diagonalLines[t] & ~F, r = mine[ROOK] & straightLines[t] & ~F;
  const Bitboard q = mine[QUEEN] & queenLines[t] & ~F;
  const Bitboard leapers = ((mine[PAWN] & pawnCapturers.on[t][s]) |
                            (mine[KNIGHT] & knightAttacks[t]) | (mine[KING] & kingAttacks[t])) & ~F;
  if (!leapers && !lowestReaches(b, t, occ) && !lowestReaches(r, t, occ) && !lowestReaches(q, t, occ)) return true;
  return playOutLoses(pos, s, f, t, victim, mover);
}

int seeThreat(const Position& pos, Move m, int flip) { return exchange(pos, m, flip, threatValue); }

namespace {

// The squares of targets that colour o attacks: attackedBy(pos, o) & targets, with the line
// lookups of a slider left out where none of targets stands on its lines.
Bitboard attackedAmong(const Position& pos, int o, Bitboard targets) {
  const Bitboard* p = pos.pieces[o];
  const Bitboard occ = occupied(pos);
  Bitboard map = pawnAttackSet(o, p[PAWN]);
  for (Bitboard b = p[KNIGHT]; b;) map |= knightAttacks[popLowBit(b)];
  for (Bitboard b = p[KING]; b;) map |= kingAttacks[popLowBit(b)];
  for (Bitboard b = p[BISHOP] | p[QUEEN]; b;) {
    const int from = popLowBit(b);
    if (diagonalLines[from] & targets) map |= bishopAttacks(from, occ);
  }
  for (Bitboard b = p[ROOK] | p[QUEEN]; b;) {
    const int from = popLowBit(b);
    if (straightLines[from] & targets) map |= rookAttacks(from, occ);
  }
  return map & targets;
}

}  // namespace

// How much material of the side to move is hanging, measured with the threat values, biggest
// pieces first and out as soon as nothing smaller can be worse.
int hangingThreat(const Position& pos) {
  const int s = sideToMove(pos), o = s ^ 1;
  if (pos.pieces[o][PAWN] & relativeRank[6][o]) return 15;
  // A piece that o does not attack at all gives 0, so only attacked pieces are examined.
  const Bitboard attacked = attackedAmong(pos, o, pos.pieces[s][ALL] & ~pos.pieces[s][KING]);
  static constexpr int order[5] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
  static constexpr int enough[5] = {-4, -3, -2, -1, SEE_BOUND};
  int worst = 0;
  for (int i = 0; i < 5; i++) {
    for (Bitboard b = pos.pieces[s][order[i]] & attacked; b;) {
      // seeThreat(pos, makeMove(q, q), 0) with the types known: nothing taken, the piece
      // of this order's type standing on q.
      const int q = popLowBit(b);
      const int v = playOut(pos, s, q, q, NO_PIECE, order[i], threatValue);
      if (v < worst) worst = v;
    }
    if (worst < enough[i]) break;
  }
  return -worst;
}
