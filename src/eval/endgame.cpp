#include <cmath>

#include "eval/evaltables.h"

std::uint8_t kpkTable[KPK_BYTES];

// ---------------------------------------------------------------------------------------
// King and pawn against king.
//
// The table is computed at start-up by retrograde analysis in the table's orientation: the
// attacker's pawn stands on files a-d, ranks 2-7, and runs towards rank 1. For a fixed pawn
// square p and attacking king square a, the placements of the defending king form one
// Bitboard, so each rule is a handful of set operations on 64 placements at once:
//   winA[p][a]: attacker to move, won;  winD[p][a]: defender to move, won.
// Both sets only grow, from the immediate promotions, until nothing changes; what is not
// won then is drawn (stalemates, pawn captures and everything that cannot be forced).
namespace {

constexpr int KPK_PAWNS = 24;

inline int kpkPawnIndex(int pawn) { return ((pawn >> 3) - 1) * 4 + (pawn & 7); }

// Squares a pawn running towards rank 1 attacks.
inline Bitboard downPawnAttacks(int p) {
  Bitboard b = squareBit(p);
  return ((b >> 7) & NOT_FILE_A) | ((b >> 9) & NOT_FILE_H);
}

// Every square a king's step away from some member of the set.
inline Bitboard adjacent(Bitboard b) {
  Bitboard sideways = ((b & NOT_FILE_H) << 1) | ((b & NOT_FILE_A) >> 1);
  Bitboard row = b | sideways;
  return sideways | (row << 8) | (row >> 8);
}

}  // namespace

void initKpk() {
  static Bitboard winA[KPK_PAWNS][64], winD[KPK_PAWNS][64];
  int pawnSquare[KPK_PAWNS];
  for (int r = 1; r <= 6; r++)
    for (int f = 0; f < 4; f++) pawnSquare[(r - 1) * 4 + f] = r * 8 + f;

  // Legal placements of the defending king, and the immediate wins by promotion.
  for (int i = 0; i < KPK_PAWNS; i++) {
    int p = pawnSquare[i];
    for (int a = 0; a < 64; a++) {
      winA[i][a] = winD[i][a] = 0;
      if (a == p || (p >> 3) != 1) continue;
      int q = p - 8;  // promotion square
      if (q == a) continue;
      Bitboard nearQ = adjacent(squareBit(q));
      Bitboard won = squareBit(a) & nearQ ? ~squareBit(q) : ~(nearQ | squareBit(q));
      winA[i][a] = won & ~(adjacent(squareBit(a)) | squareBit(a) | squareBit(p) | downPawnAttacks(p));
    }
  }

  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < KPK_PAWNS; i++) {
      int p = pawnSquare[i];
      Bitboard pawnBit = squareBit(p);
      for (int a = 0; a < 64; a++) {
        if (a == p) continue;
        // Defender to move: it needs a legal move, and every legal move (a capture of the
        // pawn included, which draws) must reach a won attacker-to-move placement.
        Bitboard nearA = adjacent(squareBit(a)) | squareBit(a);
        Bitboard legal = ~(nearA | pawnBit);
        Bitboard targets = ~(nearA | downPawnAttacks(p));
        Bitboard escapes = targets & ~winA[i][a];
        Bitboard d = legal & adjacent(targets) & ~adjacent(escapes);
        if (d != winD[i][a]) {
          winD[i][a] = d;
          changed = true;
        }
      }
    }
    for (int i = 0; i < KPK_PAWNS; i++) {
      int p = pawnSquare[i];
      for (int a = 0; a < 64; a++) {
        if (a == p) continue;
        Bitboard won = winA[i][a];
        // King moves: not onto the pawn, not next to the defending king.
        for (Bitboard m = adjacent(squareBit(a)) & ~squareBit(p); m;) {
          int to = popLowBit(m);
          won |= winD[i][to];  // holds only placements not next to `to`
        }
        // Pawn steps (the promotion itself is the rule above).
        if ((p >> 3) >= 2 && p - 8 != a) {
          won |= winD[i - 4][a];  // its placements never have the king on p - 8
          if ((p >> 3) == 6 && p - 16 != a) won |= winD[i - 8][a] & ~squareBit(p - 8);
        }
        won &= ~(adjacent(squareBit(a)) | squareBit(a) | squareBit(p) | downPawnAttacks(p));
        if (won != winA[i][a]) {
          winA[i][a] = won;
          changed = true;
        }
      }
    }
  }

  for (std::uint8_t& b : kpkTable) b = 0;
  for (int i = 0; i < KPK_PAWNS; i++)
    for (int a = 0; a < 64; a++)
      for (int side = 0; side < 2; side++) {
        Bitboard won = side ? winA[i][a] : winD[i][a];
        for (Bitboard b = won; b;) {
          int d = popLowBit(b);
          int index = ((i * 4096) + a * 64 + d) * 2 + side;
          kpkTable[index >> 3] |= std::uint8_t(1u << (index & 7));
        }
      }
}

bool kpkProbe(int attackingKing, int pawn, int defendingKing, bool defenderToMove) {
  if (pawn & 4) {  // files e-h: mirror every square to files a-d
    attackingKing ^= 7;
    pawn ^= 7;
    defendingKing ^= 7;
  }
  int rank = pawn >> 3;
  if (rank < 1 || rank > 6) return false;  // no such placement in a game
  int index = ((kpkPawnIndex(pawn) * 4096) + (attackingKing & 63) * 64 + (defendingKing & 63)) * 2 +
              (defenderToMove ? 0 : 1);
  return kpkTable[index >> 3] >> (index & 7) & 1;
}

int kpkScore(const Position& pos) {
  const int wk = lowBit(pos.pieces[WHITE][KING] | squareBit(63));
  const int bk = lowBit(pos.pieces[BLACK][KING] | squareBit(63));
  const bool blackToMove = sideToMove(pos) == BLACK;
  if (pos.pieces[WHITE][PAWN]) {
    int p = lowBit(pos.pieces[WHITE][PAWN]);
    bool won = kpkProbe(wk ^ 56, p ^ 56, bk ^ 56, blackToMove);
    return won ? 340 + 16 * (p >> 3) : 3;
  }
  int p = lowBit(pos.pieces[BLACK][PAWN] | squareBit(63));
  bool won = kpkProbe(bk, p, wk, !blackToMove);
  return won ? -(340 + 16 * (7 - (p >> 3))) : -3;
}

// ---------------------------------------------------------------------------------------
// Scaling of drawish material. All products in double precision, truncated toward zero.
namespace {
inline int scaled(int s, double factor) { return int(std::trunc(double(s) * factor)); }
const double pawnScale[5] = {0.4, 0.55, 0.7, 0.8, 0.9};
}  // namespace

int endgameScale(int s, int mWhite, int mBlack, Bitboard whitePawns, Bitboard blackPawns,
                 Bitboard whiteBishops, Bitboard blackBishops, int phase) {
  int uWhite = mWhite >> 3, uBlack = mBlack >> 3;
  const bool pawns = (whitePawns | blackPawns) != 0;

  // 1. Bishops of opposite colours: an odd number each, not all of them on light squares.
  double f = 1.0;
  bool onlyBishops = false;
  if ((mWhite & 7) == 4 && (mBlack & 7) == 4 && ((whiteBishops | blackBishops) & DARK_SQUARES)) {
    if (mWhite == 28 && mBlack == 28) {
      s = scaled(s, 0.5);
      onlyBishops = true;  // each side one bishop and nothing else
      uWhite = uBlack = 3;
    } else {
      f = phase <= 13 ? 0.9 : 1.0;
    }
  }

  // 2. Pure pawn endings grow.
  if (!onlyBishops) {
    if (f != 1.0) s = scaled(s, f);  // a factor of 1 changes no integer
    if (uWhite + uBlack == 0 && pawns) return scaled(s, 1.3);
  }

  // 3. Without pawns little can be won; with few pawns the side ahead needs them.
  if (!pawns) {
    int diff = uWhite - uBlack;
    if (diff < 0) diff = -diff;
    return scaled(s, diff <= 3 && uWhite + uBlack <= 12 ? 0.1 : 0.4);
  }
  int n = popCount(s >= 0 ? whitePawns : blackPawns);
  return n <= 4 ? scaled(s, pawnScale[n]) : s;
}
