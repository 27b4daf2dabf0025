// Attack tables, attack and check queries, static exchange evaluation and the list
// generators. Positions come from FEN; move lists are compared as text in generation order,
// written as from-square, to-square and a kind letter: d double step, e en passant, c castling,
// q n r b promotions (nothing for an ordinary move).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/orderkeys.h"

namespace {

Position fromFen(const char* fen) {
  Position p{};
  readFen(p, fen);
  return p;
}

int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

Bitboard squares(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* n : names) b |= squareBit(sq(n));
  return b;
}

Bitboard fileBits(int f) { return 0x0101010101010101ULL << f; }

std::string text(Move m) {
  static const char kinds[8] = {0, 'd', 'e', 'c', 'q', 'n', 'r', 'b'};
  std::string t;
  for (int s : {moveFrom(m), moveTo(m)}) {
    t += char('a' + (s & 7));
    t += char('1' + (s >> 3));
  }
  if (kinds[moveKind(m)]) t += kinds[moveKind(m)];
  return t;
}

std::string listText(const Move* moves, int n) {
  std::string t;
  for (int i = 0; i < n; i++) {
    if (i) t += ' ';
    t += text(moves[i]);
  }
  return t;
}

std::string lineText(const LineList& l) {
  std::string t;
  for (int i = 0; i < l.count; i++) {
    if (i) t += ' ';
    t += char('a' + (l.squares[i] & 7));
    t += char('1' + (l.squares[i] >> 3));
  }
  return t;
}

// Independent ray walk: the squares reached from s along direction d up to and including
// the first occupied square.
Bitboard rayWalk(int d, int s, Bitboard occ) {
  static const int df[4] = {1, -1, 0, 1}, dr[4] = {1, 1, 1, 0};
  Bitboard reach = 0;
  for (int sign : {-1, 1}) {
    for (int f = (s & 7) + sign * df[d], r = (s >> 3) + sign * dr[d];
         f >= 0 && f < 8 && r >= 0 && r < 8; f += sign * df[d], r += sign * dr[d]) {
      reach |= squareBit(8 * r + f);
      if (occ & squareBit(8 * r + f)) break;
    }
  }
  return reach;
}

// The deterministic search that produced the stored multipliers: sparse random numbers from
// a splitmix64 stream seeded per line, the first one under which every occupancy sharing an
// index has one attack set. The 64-bit lookup multiplies the masked occupancy; the 32-bit
// one its fold into 32 bits.
template <typename Index>
std::uint64_t findMultiplier(int d, int s, std::uint64_t seed, Index index) {
  std::uint64_t state = seed + std::uint64_t(d * 64 + s);
  auto next = [&state] {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  };
  const Bitboard mask = lineMask[d][s];
  for (;;) {
    const std::uint64_t candidate = next() & next() & next();
    Bitboard seen[64];
    bool used[64] = {};
    bool ok = true;
    Bitboard sub = 0;
    do {
      const int i = index(sub, candidate);
      const Bitboard a = rayWalk(d, s, sub);
      if (used[i] && seen[i] != a) ok = false;
      used[i] = true;
      seen[i] = a;
      sub = (sub - mask) & mask;
    } while (sub && ok);
    if (ok) return candidate;
  }
}

std::uint64_t findLineMultiplier(int d, int s) {
  return findMultiplier(d, s, 0x5eed0000ULL,
                        [](Bitboard sub, std::uint64_t m) { return int((sub * m) >> 58); });
}

std::uint32_t findLineMultiplier32(int d, int s) {
  return std::uint32_t(findMultiplier(d, s, 0x32320000ULL, [](Bitboard sub, std::uint64_t m) {
    const std::uint32_t folded = std::uint32_t(sub) | (std::uint32_t(sub >> 32) << 1);
    return int((folded * std::uint32_t(m)) >> 26);
  }));
}

int cheb(int a, int b) { return std::max(std::abs((a & 7) - (b & 7)), std::abs((a >> 3) - (b >> 3))); }
bool aligned(int a, int b) {
  const int df = std::abs((a & 7) - (b & 7)), dr = std::abs((a >> 3) - (b >> 3));
  return a != b && (df == 0 || dr == 0 || df == dr);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Attack tables

TEST(AttackTables, FixedSetsFollowTheirRules) {
  for (int s = 0; s < 64; s++) {
    for (int t = 0; t < 64; t++) {
      const int df = std::abs((s & 7) - (t & 7)), dr = std::abs((s >> 3) - (t >> 3));
      const Bitboard tb = squareBit(t);
      EXPECT_EQ(bool(knightAttacks[s] & tb), (df == 1 && dr == 2) || (df == 2 && dr == 1));
      EXPECT_EQ(bool(kingAttacks[s] & tb), cheb(s, t) == 1);
      EXPECT_EQ(bool(diagonalLines[s] & tb), df == dr);
      EXPECT_EQ(bool(straightLines[s] & tb), df == 0 || dr == 0);
      EXPECT_EQ(queenLines[s], diagonalLines[s] | straightLines[s]);
      // Strictly between: collinear with the two, at chessboard distances from both that add
      // up to their distance.
      Bitboard expect = 0;
      if (aligned(s, t))
        for (int u = 0; u < 64; u++) {
          const int uf = (u & 7) - (s & 7), ur = (u >> 3) - (s >> 3);
          const int tf = (t & 7) - (s & 7), tr = (t >> 3) - (s >> 3);
          if (u != s && u != t && uf * tr == ur * tf && cheb(s, u) + cheb(u, t) == cheb(s, t))
            expect |= squareBit(u);
        }
      EXPECT_EQ(between[s][t], expect) << s << " " << t;
    }
  }
}

TEST(AttackTables, NamedEntries) {
  EXPECT_EQ(between[sq("a1")][sq("h8")], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
  EXPECT_EQ(between[sq("h8")][sq("a1")], between[sq("a1")][sq("h8")]);
  EXPECT_EQ(between[sq("a1")][sq("b3")], 0u);
  EXPECT_EQ(between[sq("a1")][sq("b1")], 0u);
  EXPECT_EQ(between[sq("e4")][sq("e4")], 0u);
  EXPECT_EQ(threeFiles[sq("a4")], fileBits(0) | fileBits(1) | fileBits(2));
  EXPECT_EQ(threeFiles[sq("e4")], fileBits(3) | fileBits(4) | fileBits(5));
  EXPECT_EQ(threeFiles[sq("h4")], fileBits(5) | fileBits(6) | fileBits(7));
  EXPECT_EQ(threeFiles[sq("b8")], fileBits(0) | fileBits(1) | fileBits(2));
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(relativeRank[k][WHITE], 0xffULL << (8 * k));
    EXPECT_EQ(relativeRank[k][BLACK], 0xffULL << (8 * (7 - k)));
  }
  EXPECT_EQ(relativeRank[6][WHITE], 0x00ff000000000000ULL);
  EXPECT_EQ(relativeRank[6][BLACK], 0x000000000000ff00ULL);
  // Lines that hold only their own square.
  EXPECT_EQ(lineMask[LINE_ANTIDIAGONAL][sq("a1")], 0u);
  EXPECT_EQ(lineMask[LINE_ANTIDIAGONAL][sq("h8")], 0u);
  EXPECT_EQ(lineMask[LINE_DIAGONAL][sq("h1")], 0u);
  EXPECT_EQ(lineMask[LINE_DIAGONAL][sq("a8")], 0u);
  EXPECT_EQ(lineIndex(LINE_ANTIDIAGONAL, sq("a1"), ~Bitboard(0)), 0);
  EXPECT_EQ(lineList(LINE_ANTIDIAGONAL, sq("a1"), ~Bitboard(0)).count, 0);
}

TEST(AttackTables, RookListsOnTheFirstRank) {
  struct Case { const char* rook; Bitboard occ; int line; const char* list; };
  const Case cases[] = {
      {"a1", 0, LINE_FILE, "a2 a3 a4 a5 a6 a7 a8"},
      {"a1", 0, LINE_RANK, "b1 c1 d1 e1 f1 g1 h1"},
      {"a1", squares({"a2"}), LINE_FILE, "a2"},
      {"a1", squares({"a2", "a5", "a8"}), LINE_FILE, "a2"},
      {"b1", squares({"a1", "c1"}), LINE_RANK, "a1 c1"},
      {"e1", squares({"b1", "g1", "e2"}), LINE_RANK, "b1 c1 d1 f1 g1"},
      // Squares below d4 first: g1, f2, e3 are 6, 13, 20.
      {"d4", squares({"b6", "g1"}), LINE_ANTIDIAGONAL, "g1 f2 e3 c5 b6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lineText(lineList(c.line, sq(c.rook), c.occ)), c.list) << c.rook;
  }
  EXPECT_EQ(rookAttacks(sq("a1"), 0), (fileBits(0) | 0xffULL) & ~squareBit(0));
  EXPECT_EQ(popCount(rookAttacks(sq("a1"), 0)), 14);
}

// Every occupancy of every mask, with random squares off the line added: the lookups give the
// walked attack set, and the list holds exactly its squares in ascending order.
TEST(AttackTables, EveryOccupancyOfEveryLine) {
  std::mt19937_64 rng(7);
  for (int d = 0; d < 4; d++) {
    for (int s = 0; s < 64; s++) {
      const Bitboard mask = lineMask[d][s];
      EXPECT_EQ(mask, rayWalk(d, s, 0));
      EXPECT_EQ(mask & squareBit(s), 0u);
      Bitboard sub = 0;
      do {
        const Bitboard occ = sub | (rng() & ~mask);
        const Bitboard want = rayWalk(d, s, occ);
        EXPECT_EQ(lineAttack(d, s, occ), want);
        const LineList& l = lineList(d, s, occ);
        ASSERT_EQ(l.count, popCount(want));
        Bitboard rest = want;
        for (int i = 0; i < l.count; i++) ASSERT_EQ(l.squares[i], popLowBit(rest));
        sub = (sub - mask) & mask;
      } while (sub);
    }
  }
}

TEST(AttackTables, SlidersAgreeWithRayWalksOnRandomBoards) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 2000; i++) {
    const Bitboard occ = rng() & rng();
    for (int s = 0; s < 64; s++) {
      EXPECT_EQ(bishopAttacks(s, occ), rayWalk(0, s, occ) | rayWalk(1, s, occ));
      EXPECT_EQ(rookAttacks(s, occ), rayWalk(2, s, occ) | rayWalk(3, s, occ));
    }
  }
}

// Both sets of multipliers in every program: the search also proves that each one indexes
// every occupancy of its line soundly, whichever lookup the program itself uses.
TEST(AttackTables, StoredMultipliersComeFromTheSearch) {
  for (int d = 0; d < 4; d++)
    for (int s = 0; s < 64; s++) {
      EXPECT_EQ(lineMultiplier[d][s], findLineMultiplier(d, s)) << d << " " << s;
      EXPECT_EQ(lineMultiplier32[d][s], findLineMultiplier32(d, s)) << d << " " << s;
    }
}

// ---------------------------------------------------------------------------------------
// Attack and check queries

TEST(CheckQueries, KingInCheckCases) {
  struct Case { const char* fen; int white, black; };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/r3K3 w - -", 1, 0},       // rook along the rank
      {"4k3/8/8/8/8/8/8/r1N1K3 w - -", 0, 0},     // blocked by a white piece
      {"4k3/8/8/8/8/8/8/r1n1K3 w - -", 0, 0},     // blocked by a black piece
      {"4k3/8/8/8/K6p/8/8/8 w - -", 0, 0},        // no wrap round the board edge
      {"4k3/8/8/1p6/K7/8/8/8 w - -", 1, 0},       // pawn on b5 attacks a4
      {"4k3/8/8/p7/7K/8/8/8 w - -", 0, 0},        // pawn on a5 does not attack h4
      {"4k3/8/8/6p1/7K/8/8/8 w - -", 1, 0},
      {"4k3/8/8/8/8/5n2/8/4K3 w - -", 1, 0},      // knight
      {"4k3/8/8/8/8/8/3q4/4K3 w - -", 1, 0},      // queen next to the king
      {"4k3/8/8/b7/8/8/8/4K3 w - -", 1, 0},       // bishop from afar
      {"4k3/8/8/b7/8/2P5/8/4K3 w - -", 0, 0},
      {"3k4/8/8/8/8/8/8/3K4 w - -", 0, 0},
      {"8/8/8/8/8/8/3k4/3K4 w - -", 1, 1},        // kings side by side
      {"4k3/3P4/8/8/8/8/8/4K3 b - -", 0, 1},      // white pawn d7 attacks e8
      {"4k3/4P3/8/8/8/8/8/4K3 b - -", 0, 0},      // a pawn straight ahead does not
      {"R3k3/8/8/8/8/8/8/4K3 b - -", 0, 1},
  };
  for (const Case& c : cases) {
    const Position p = fromFen(c.fen);
    EXPECT_EQ(kingInCheck(p, WHITE), c.white) << c.fen;
    EXPECT_EQ(kingInCheck(p, BLACK), c.black) << c.fen;
    EXPECT_EQ(kingInCheckByMap(p, WHITE), c.white) << c.fen;
    EXPECT_EQ(kingInCheckByMap(p, BLACK + 2), c.black) << c.fen;  // only bit 0 counts
  }
}

TEST(CheckQueries, AttackMapIncludesBlockersButNotOwnPiecesOfLeapers) {
  // Rook a1 up the open a-file and onto its own knight; knight b1 and king e1 leave out the
  // own pawn on d2; the pawn attacks c3 and e3.
  const Position p = fromFen("4k3/8/8/8/8/8/3P4/RN2K3 w - -");
  const Bitboard want = (fileBits(0) & ~squareBit(0)) |
                        squares({"b1", "a3", "c3", "d1", "f1", "e2", "f2", "e3"});
  EXPECT_EQ(attackedBy(p, WHITE), want);
}

TEST(CheckQueries, GivesCheckSeesDirectChecksOnly) {
  struct Case { const char* fen; const char* move; int kind; int want; };
  const Case cases[] = {
      {"4k3/8/8/8/4R3/8/8/K7 w - -", "e4e2", 0, 0},  // retreat along the king's file
      {"k7/8/8/8/4R3/8/8/4K3 w - -", "e4a4", 0, 1},
      {"4k3/8/8/8/4R3/8/8/K7 w - -", "e4e5", 0, 1},
      {"4k3/8/8/8/8/8/8/1N2K3 w - -", "b1d2", 0, 0},
      {"4k3/8/8/8/8/8/8/3NK3 w - -", "d1f2", 0, 0},
      {"4k3/8/8/3N4/8/8/8/4K3 w - -", "d5f6", 0, 1},
      {"4k3/6P1/8/8/8/8/8/4K3 w - -", "g7g8", KIND_PROMO_Q, 0},  // judged as a pawn
      {"4k3/8/3P4/8/8/8/8/4K3 w - -", "d6d7", 0, 1},
      {"4k3/8/8/8/8/8/4N3/4R1K1 w - -", "e2c3", 0, 0},  // discovered check is not seen
      {"4k3/8/8/8/8/8/8/B3K3 w - -", "a1b2", 0, 0},
      {"7k/8/8/8/8/8/8/B3K3 w - -", "a1c3", 0, 1},
      {"4k3/8/8/8/8/8/3q4/4K3 b - -", "d2d1", 0, 1},
      {"8/8/8/8/8/8/4k3/6K1 w - -", "g1f1", 0, 1},  // a king next to a king counts
      {"4k3/8/8/8/8/8/8/4K3 w - -", "a1a2", 0, 0},  // nothing on the from-square
  };
  for (const Case& c : cases) {
    const Position p = fromFen(c.fen);
    EXPECT_EQ(givesCheck(p, makeMove(sq(c.move), sq(c.move + 2), c.kind)), c.want) << c.fen << " " << c.move;
  }
}

TEST(CheckQueries, LastMoveThreat) {
  struct Case { const char* fen; const char* move; int kind; int want; };
  const Case cases[] = {
      {"4k3/8/8/3n4/8/4P3/8/4K3 w - -", "e3e4", 0, 2},          // pawn attacks a knight
      {"4k3/8/8/8/3pp3/8/4P3/4K3 w - -", "e2e3", 0, 0},         // only a pawn attacked
      {"4k3/8/8/8/8/8/4P3/3k1K2 w - -", "e2e3", 0, 0},
      {"4k3/8/8/8/2b5/8/8/1N2K3 w - -", "b1d2", 0, 1},          // undefended bishop
      {"4k3/8/8/1p6/2b5/8/8/1N2K3 w - -", "b1d2", 0, 0},        // bishop defended by a pawn
      {"4k3/8/8/8/2p5/8/8/1N2K3 w - -", "b1d2", 0, 1},          // undefended pawn
      {"4k3/8/8/8/2n5/8/8/1N2K3 w - -", "b1d2", 0, 0},          // a knight is no target
      {"4k3/8/8/8/2r5/8/8/1N2K3 w - -", "b1d2", 0, 2},          // knight attacks a rook
      {"4k3/8/8/8/8/8/1q6/4KB2 w - -", "f1e2", 0, 0},           // bishop away from the queen
      {"4k3/8/8/8/8/8/5q2/4KB2 w - -", "f1d3", 0, 0},
      {"4k3/8/8/8/1q6/8/8/4KB2 w - -", "f1d3", 0, 0},
      {"4k3/8/8/1r6/8/8/8/4KB2 w - -", "f1d3", 0, 2},           // rook on the diagonal
      {"4k3/8/8/8/8/8/1q6/4K1B1 w - -", "g1d4", 0, 2},
      {"4k3/8/8/8/8/1r6/8/4K1B1 w - -", "g1d4", 0, 0},
      {"4k3/8/8/4r3/8/8/8/4K1B1 w - -", "g1h2", 0, 2},          // bishop attacks a rook
      {"4k3/8/8/4n3/8/8/8/4K1B1 w - -", "g1h2", 0, 1},          // and an undefended knight
      {"4k3/8/3p4/4n3/8/8/8/4K1B1 w - -", "g1h2", 0, 0},        // a defended one
      {"4k3/8/8/4n3/5P2/8/8/4K1B1 w - -", "g1h2", 0, 0},        // behind a pawn
      {"4k3/8/8/8/4q3/8/8/R3K3 w - -", "a1a4", 0, 2},           // rook attacks a queen
      {"4k3/8/8/8/4b3/8/8/R3K3 w - -", "a1a4", 0, 1},           // and an undefended bishop
      {"4k3/8/8/8/4n3/8/8/2Q1K3 w - -", "c1c2", 0, 1},          // queen attacks a knight
      {"4k3/8/8/8/4q3/8/8/2Q1K3 w - -", "c1c2", 0, 0},          // not a queen
  };
  for (const Case& c : cases) {
    const Position p = fromFen(c.fen);
    Position child;
    ASSERT_EQ(make(p, child, makeMove(sq(c.move), sq(c.move + 2), c.kind)), 1);
    EXPECT_EQ(lastMoveThreat(child), c.want) << c.fen << " " << c.move;
  }
  // A record set up from a FEN has no last move, and white to move at ctm 0 answers 0.
  EXPECT_EQ(lastMoveThreat(fromFen("4k3/8/8/3n4/4P3/8/8/4K3 b - -")), 0);
  EXPECT_EQ(lastMoveThreat(fromFen("4k3/8/8/8/4P3/8/8/4K3 b - e3")), 0);
}

// ---------------------------------------------------------------------------------------
// Static exchange evaluation

namespace {

// The exchange written out plainly: the whole capture sequence into a gain list, then the
// negamax back to the first entry. The engine's version stops early; both must agree.
int plainExchange(const Position& pos, Move m, int flip, bool threat) {
  static const int first[2][8] = {{0, 1, 3, 3, 5, 9, 999, 0}, {0, 2, 6, 6, 9, 17, 999, 0}};
  static const int recapture[8] = {0, 1, 3, 3, 5, 10, 999, 0};
  const int s = (pos.ctm ^ flip) & 1, o = s ^ 1, f = moveFrom(m), t = moveTo(m);
  auto typeOn = [&](int c, int square) {
    for (int ty = 1; ty <= 6; ty++)
      if (pos.pieces[c][ty] & squareBit(square)) return ty;
    return 7;
  };
  const int victim = f == t ? 7 : typeOn(o, t), mover = typeOn(s, f);
  Bitboard sets[2][7];
  for (int c = 0; c < 2; c++) {
    Bitboard pawnsThere = 0;
    for (int p = 0; p < 64; p++) {
      const int df = (t & 7) - (p & 7), dr = (t >> 3) - (p >> 3);
      if (std::abs(df) == 1 && dr == (c == WHITE ? 1 : -1)) pawnsThere |= squareBit(p);
    }
    sets[c][1] = pos.pieces[c][1] & pawnsThere;
    sets[c][2] = pos.pieces[c][2] & knightAttacks[t];
    sets[c][3] = pos.pieces[c][3] & diagonalLines[t];
    sets[c][4] = pos.pieces[c][4] & straightLines[t];
    sets[c][5] = pos.pieces[c][5] & queenLines[t];
    sets[c][6] = pos.pieces[c][6] & kingAttacks[t];
    for (int ty = 1; ty <= 6; ty++) sets[c][ty] &= ~squareBit(c == s ? f : t);
  }
  Bitboard occ = occupied(pos) & ~squareBit(f) & ~squareBit(t);
  int gain[64];
  gain[0] = first[threat][victim];
  int onTarget = first[threat][mover], side = o, d = 1;
  for (;;) {
    int ty = 0;
    if (sets[side][1]) ty = 1;
    else if (sets[side][2]) ty = 2;
    else
      for (int cand : {3, 4, 5})
        if (sets[side][cand]) {
          if (!(between[lowBit(sets[side][cand])][t] & occ)) { ty = cand; break; }
        }
    if (!ty && sets[side][6]) ty = 6;
    if (!ty) break;
    gain[d] = onTarget - gain[d - 1];
    onTarget = recapture[ty];
    const int from = lowBit(sets[side][ty]);
    sets[side][ty] &= ~squareBit(from);
    occ &= ~squareBit(from);
    side ^= 1;
    d++;
  }
  for (int i = d - 1; i >= 1; i--) gain[i - 1] = -std::max(-gain[i - 1], gain[i]);
  return gain[0];
}

}  // namespace

TEST(Exchange, Cases) {
  struct Case { const char* fen; const char* move; int flip; int see; };
  const Case cases[] = {
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 0, 3},          // pawn takes a free knight
      {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - -", "e3d5", 0, -2},       // knight takes a defended pawn
      {"4k3/8/2p5/3r4/8/8/8/3QK3 w - -", "d1d5", 0, -4},        // queen takes a defended rook
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", 0, 1},        // doubled rooks: x-ray
      {"3rk3/8/8/3p4/8/8/3R4/4K3 w - -", "d2d5", 0, -4},        // without the rear rook
      {"4k3/8/8/8/2p5/3p4/4K3/8 w - -", "e2d3", 0, -998},       // king takes a defended pawn
      {"4k3/8/8/8/4p3/8/8/4K1N1 w - -", "g1f3", 0, -3},         // quiet move onto a pawn's square
      {"4k3/8/8/8/4p3/8/8/4K1N1 b - -", "g1f3", 1, -3},         // the same for the side not to move
      {"4k3/8/8/8/4p3/8/8/4K1N1 b - -", "g1f3", 0, 0},          // no black piece on g1
      {"7k/8/5b2/8/3p4/2N2N2/1b6/7K w - -", "f3d4", 0, 1},      // lowest bishop blocked: no bishop
      {"7k/8/5b2/8/3p4/5N2/1b6/7K w - -", "f3d4", 0, -2},
      {"4k3/8/2q5/3r4/4B3/8/8/4K3 w - -", "e4d5", 0, 2},
      {"3qk3/8/8/3p4/4K3/8/8/3R4 w - -", "e4d5", 0, 1 - 999 + 10},  // a recapturing queen is 10
      {"4k3/8/8/3n4/8/8/8/3QK3 w - -", "d1d5", 0, 3},
      {"4k3/8/2p5/3n4/8/8/8/3QK3 w - -", "d1d5", 0, 3 - 9},     // the moving queen is 9
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4e5", 0, 0},          // nothing bears on e5
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0, 0},          // en passant is not modelled
  };
  for (const Case& c : cases) {
    const Position p = fromFen(c.fen);
    const Move m = makeMove(sq(c.move), sq(c.move + 2));
    EXPECT_EQ(see(p, m, c.flip), c.see) << c.fen << " " << c.move;
    EXPECT_EQ(plainExchange(p, m, c.flip, false), c.see) << c.fen << " " << c.move;
  }
  // The threat values: an undefended knight attacked by a pawn.
  const Position p = fromFen("4k3/8/8/4p3/3N4/8/8/4K3 w - -");
  EXPECT_EQ(seeThreat(p, makeMove(sq("d4"), sq("d4")), 0), -6);
  EXPECT_EQ(seeThreat(p, makeMove(sq("e1"), sq("e1")), 0), 0);
}

TEST(Exchange, HangingThreat) {
  struct Case { const char* fen; int want; };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0},
      {"4k3/8/8/8/8/8/p7/4K3 w - -", 15},                       // black pawn one step from queening
      {"4k3/8/8/2p5/3Q4/8/8/4K3 w - -", 17},                    // queen en prise to a pawn
      {"4k3/8/8/4p3/3N4/8/8/4K3 w - -", 6},
      {"4k3/8/8/4p3/3N4/2P5/8/4K3 w - -", 5},                   // defended: 6 taken, 1 back
      {"4k3/8/8/8/3n4/8/8/4K3 w - -", 0},                       // white has nothing attacked
      {"4k3/P7/8/8/8/8/8/4K3 b - -", 15},                       // the same for black
  };
  for (const Case& c : cases) EXPECT_EQ(hangingThreat(fromFen(c.fen)), c.want) << c.fen;
}

// ---------------------------------------------------------------------------------------
// List generators

namespace {

enum Gen { ALL_MOVES, CAPTURES, CAPTURES_CHECKS, EVASIONS, CASTLING, QUIET };

// The quiet lists in the order the staged generator appends them.
int genQuiet(const Position& p, Move* out) {
  const int c = p.ctm & 1;
  int n = genCastling(p, c, out);
  n += genPawnPushes(p, c, out + n);
  n += genKnightQuiet(p, c, out + n);
  n += genBishopQuiet(p, c, out + n);
  n += genRookQuiet(p, c, out + n);
  n += genQueenQuiet(p, c, out + n);
  n += genKingQuiet(p, c, out + n);
  n += genDoubleSteps(p, c, out + n);
  return n;
}

int generate(Gen g, const Position& p, Move* out) {
  switch (g) {
    case ALL_MOVES: return genAllMoves(p, out);
    case CAPTURES: return genCaptures(p, out);
    case CAPTURES_CHECKS: return genCapturesAndChecks(p, out);
    case EVASIONS: return genEvasions(p, out);
    case CASTLING: return genCastling(p, p.ctm & 1, out);
    case QUIET: return genQuiet(p, out);
  }
  return 0;
}

std::string generated(Gen g, const char* fen) {
  Move moves[256];
  const int n = generate(g, fromFen(fen), moves);
  return listText(moves, n);
}

}  // namespace

TEST(Generators, OrderOfEachList) {
  struct Case { Gen gen; const char* fen; const char* moves; };
  const Case cases[] = {
      {ALL_MOVES, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 b1a3 b1c3 g1f3 g1h3 "
       "a2a4d b2b4d c2c4d d2d4d e2e4d f2f4d g2g4d h2h4d"},
      {ALL_MOVES, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -",
       "a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6 b8a6 b8c6 g8f6 g8h6 "
       "a7a5d b7b5d c7c5d d7d5d e7e5d f7f5d g7g5d h7h5d"},
      // Promotion step, then the captures towards a and h, four pieces each; king last.
      {ALL_MOVES, "r1r4k/1P6/8/8/8/8/8/K7 w - -",
       "b7b8q b7b8n b7b8r b7b8b b7a8q b7a8n b7a8r b7a8b b7c8q b7c8n b7c8r b7c8b a1b1 a1a2 a1b2"},
      {CAPTURES, "r1r4k/1P6/8/8/8/8/8/K7 w - -", "b7a8q b7c8q b7b8q"},
      // After f7-f5 beside the e5 pawn: en passant among the captures towards h.
      {CAPTURES, "4k3/8/3n4/3pPp2/8/8/8/4K3 w - f6", "e5d6 e5f6e"},
      // Knights; bishops and queens along diagonals (the queen's diagonal before its
      // antidiagonal); rooks and queens along file then rank; the king.
      {CAPTURES, "4k3/8/3p4/1pp1b3/1r1Q1n2/2N2B2/3P1n2/R3K3 w - -",
       "c3b5 d4e5 d4f2 d4c5 d4d6 d4b4 d4f4 e1f2"},
      // Black: captures towards a are -9, towards h -7; promotions on rank 1.
      {CAPTURES, "4k3/8/8/8/8/8/1p4p1/R2K1N2 b - -", "b2a1q g2f1q b2b1q g2g1q"},
      {QUIET, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
       "e1g1c e1c1c a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1b1 a1c1 a1d1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
       "h1f1 h1g1 e1d1 e1f1 e1d2 e1e2 e1f2"},
      // White king e1 in check from a rook on e8: king moves, captures of the rook, then the
      // interpositions (knight, bishop, rook).
      {EVASIONS, "R3r2k/8/3N4/8/2B5/7R/8/4K3 w - -",
       "e1d1 e1f1 e1d2 e1e2 e1f2 d6e8 a8e8 d6e4 c4e2 c4e6 h3e3"},
      // Bishop check: pawn step, double step, then knight interpositions.
      {EVASIONS, "7k/8/8/b7/8/8/1PP5/1N2K3 w - -", "e1d1 e1f1 e1d2 e1e2 e1f2 c2c3 b2b4d b1d2 b1c3"},
      // Check by a pawn that has just double-stepped: nothing takes it but en passant.
      {EVASIONS, "8/8/8/5k2/3pP3/8/8/4K3 b - e3", "f5e4 f5f4 f5g4 f5e5 f5g5 f5e6 f5f6 f5g6 d4e3e"},
      // Knight check in a record from a FEN (no last move): the knight is found on the board.
      {EVASIONS, "4k3/3R4/8/8/8/3n4/8/4KB2 w - -", "e1d1 e1d2 e1e2 e1f2 f1d3 d7d3"},
      // A rook behind a knight on the king's file: the knight's every move, the rook's moves
      // along the file (its rank moves are not on the king's lines).
      {CAPTURES_CHECKS, "4k3/8/8/8/4N3/8/8/K3R3 w - -",
       "e4d2 e4f2 e4c3 e4g3 e4c5 e4g5 e4d6 e4f6 e1e2 e1e3"},
      // Knight checks onto f6 and h6, no other knight move.
      {CAPTURES_CHECKS, "6k1/8/8/8/6N1/8/8/1N2K3 w - -", "g4f6 g4h6"},
      // Pawn steps and double steps that check directly.
      {CAPTURES_CHECKS, "8/8/8/3k4/8/4P3/2P5/4K3 w - -", "e3e4 c2c4d"},
      // Sliders on the king's straight lines only: the queen's moves onto the king's lines
      // (diagonal, antidiagonal, file); the c8 bishop in front of the a8 rook, every move;
      // the c6 rook on a diagonal, only e6 (no bishop or queen behind it); the a8 rook b8;
      // the e3 king in front of the queen, every move.
      {CAPTURES_CHECKS, "R1B1k3/8/2R5/8/8/4K3/4Q3/8 w - -",
       "e2h5 e2b5 e2e1 c8a6 c8b7 c8h3 c8g4 c8f5 c8e6 c8d7 c6e6 a8b8 e3d2 e3f2 e3d3 e3f3 e3d4 e3e4 e3f4"},
      // Sliders on its diagonals only: the direct check d6-d7; the pawns on the king's
      // lines (g6 uncovers the queen; e2 also double-steps); the promotion; the queen onto
      // h8 and e5; the e6 bishop on the file only onto d7 and f7 (no rook or queen behind
      // it); the b5 rook in front of the a4 bishop, every move; the king on a1, outside the
      // inner squares, nothing.
      {CAPTURES_CHECKS, "4k3/P7/3PB1P1/1R5Q/B7/8/4P3/K7 w - -",
       "d6d7 e2e3 g6g7 e2e4d a7a8q h5h8 h5e5 e6f7 e6d7 b5b1 b5b2 b5b3 b5b4 b5b6 b5b7 b5b8 b5a5 b5c5 "
       "b5d5 b5e5 b5f5 b5g5"},
      // No slider on the king's lines: an inner king only captures.
      {CAPTURES_CHECKS, "4k3/8/8/8/3n4/4K3/8/8 w - -", "e3d4"},
  };
  for (const Case& c : cases) EXPECT_EQ(generated(c.gen, c.fen), c.moves) << c.fen;
}

TEST(Generators, CastlingConditions) {
  struct Case { const char* fen; const char* moves; };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1c e1c1c"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8c e8c8c"},
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", "e1g1c e1c1c"},   // only b1 attacked
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ -", "e1g1c"},          // d1 attacked
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ -", "e1c1c"},          // f1 attacked
      {"4k1r1/8/8/8/8/8/8/R3K2R w KQ -", "e1c1c"},         // g1 attacked
      {"4r1k1/8/8/8/8/8/8/R3K2R w KQ -", ""},              // in check
      {"4k3/8/8/8/8/8/8/R3K2R w Q -", "e1c1c"},            // right gone
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ -", "e1c1c"},          // g1 occupied
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ -", "e1g1c"},          // b1 occupied
      {"4k3/8/8/8/8/8/8/4K3 w KQ -", ""},                  // a right with no rook to move
      {"4k3/8/8/8/8/8/8/R4K1R w KQ -", ""},                // nor a king on e1
  };
  for (const Case& c : cases) EXPECT_EQ(generated(CASTLING, c.fen), c.moves) << c.fen;
  // Making the move touches e1, g1, h1 and f1, so the rights are gone afterwards.
  const Position p = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  Position child;
  make(p, child, 0x3106);
  child.ctm++;  // white to move again: no king-side castling left, queen-side neither
  Move moves[256];
  EXPECT_EQ(genCastling(child, WHITE, moves), 0);
}

TEST(GeneratorsDeathTest, CastlingColourMustBeZeroOrOne) {
  const Position p = fromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  Move moves[256];
  EXPECT_DEATH(genCastling(p, 2, moves), "fctm == 1.*|genCastling.*fctm == 1");
}

// A set-up can hold far more pieces than a game: no list writes beyond 256 entries.
TEST(Generators, ListsStopAt256Entries) {
  // 28 queens and four pawns that promote in 44 ways; no kings at all.
  const Position p = fromFen("n1n1n1n1/1P1P1P1P/QQQQQQQQ/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQQQQ w - -");
  Move moves[400];
  for (Move& m : moves) m = -1;
  EXPECT_EQ(genAllMoves(p, moves), 256);
  for (int i = 256; i < 400; i++) ASSERT_EQ(moves[i], -1);
  for (Gen g : {CAPTURES, CAPTURES_CHECKS, EVASIONS, QUIET}) {
    const int n = generate(g, p, moves);
    EXPECT_LE(n, g == QUIET ? 8 * 256 : 256);
    for (int i = std::max(n, 256); i < 400; i++) ASSERT_EQ(moves[i], -1) << g;
  }
  EXPECT_EQ(kingInCheck(p, WHITE), 0);
  EXPECT_EQ(givesCheck(p, makeMove(sq("a1"), sq("a2"))), 0);
}

namespace {

std::uint64_t countLeaves(const Position& p, int depth) {
  Move moves[256];
  const int n = genAllMoves(p, moves);
  std::uint64_t leaves = 0;
  for (int i = 0; i < n; i++) {
    Position child;
    if (!make(p, child, moves[i]) || kingInCheck(child, p.ctm)) continue;
    leaves += depth > 1 ? countLeaves(child, depth - 1) : 1;
  }
  return leaves;
}

}  // namespace

// The complete list against the published move-tree sizes of well-known positions
// (castling through attacked squares, en passant, promotions, pins).
TEST(Generators, CompleteListCountsKnownTrees) {
  struct Case { const char* fen; int depth; std::uint64_t leaves; };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 5, 674624},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", 3, 62379},
  };
  for (const Case& c : cases) EXPECT_EQ(countLeaves(fromFen(c.fen), c.depth), c.leaves) << c.fen;
}

namespace {

std::vector<Move> listOf(Gen g, const Position& p) {
  Move moves[256];
  const int n = generate(g, p, moves);
  return std::vector<Move>(moves, moves + n);
}

std::vector<Move> sorted(std::vector<Move> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<Move> legalOf(const Position& p, const std::vector<Move>& moves) {
  std::vector<Move> legal;
  for (Move m : moves) {
    Position child;
    if (make(p, child, m) && !kingInCheck(child, p.ctm)) legal.push_back(m);
  }
  return sorted(legal);
}

bool isCapture(const Position& p, Move m) {
  return (p.pieces[(p.ctm & 1) ^ 1][ALL] & squareBit(moveTo(m))) || moveKind(m) == KIND_EP;
}

// Random legal games from a few starting points rich in castling, en passant and
// promotions; every position reached is handed to check().
template <class Check>
void forRandomGamePositions(int games, Check check) {
  static const char* starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "8/PPP4k/8/8/8/8/4Kppp/8 w - -",
  };
  std::mt19937 rng(2024);
  for (int g = 0; g < games; g++) {
    Position game[200];
    game[0] = fromFen(starts[g % 5]);
    for (int ply = 0; ply < 199; ply++) {
      const Position& p = game[ply];
      check(p);
      const std::vector<Move> legal = legalOf(p, listOf(ALL_MOVES, p));
      if (legal.empty()) break;
      make(p, game[ply + 1], legal[rng() % legal.size()]);
      game[ply + 1].incheck = kingInCheck(game[ply + 1], game[ply + 1].ctm);
    }
  }
}

}  // namespace

TEST(Generators, ListsAgreeWithTheCompleteListOverRandomGames) {
  int positions = 0, inCheck = 0;
  forRandomGamePositions(60, [&](const Position& p) {
    positions++;
    const std::vector<Move> all = listOf(ALL_MOVES, p);
    std::vector<Move> searchable;  // the complete list without under-promotions
    for (Move m : all)
      if (m <= 0x4fff) searchable.push_back(m);
    const std::vector<Move> allSorted = sorted(all);
    ASSERT_TRUE(std::adjacent_find(allSorted.begin(), allSorted.end()) == allSorted.end());

    // Every list is part of the complete list and holds no move twice.
    for (Gen g : {CAPTURES, CAPTURES_CHECKS, EVASIONS, QUIET}) {
      const std::vector<Move> v = sorted(listOf(g, p));
      ASSERT_TRUE(std::adjacent_find(v.begin(), v.end()) == v.end()) << g;
      ASSERT_TRUE(std::includes(allSorted.begin(), allSorted.end(), v.begin(), v.end())) << g;
    }

    // Captures and the quiet lists split the searchable moves between them.
    const std::vector<Move> captures = listOf(CAPTURES, p), quiet = listOf(QUIET, p);
    for (Move m : captures) ASSERT_TRUE(isCapture(p, m) || moveKind(m) == KIND_PROMO_Q) << text(m);
    for (Move m : quiet) ASSERT_TRUE(!isCapture(p, m) && m < 0x4000) << text(m);
    std::vector<Move> both = captures;
    both.insert(both.end(), quiet.begin(), quiet.end());
    ASSERT_EQ(sorted(both), sorted(searchable));

    // Captures and checks: every capture, and every quiet move that checks directly.
    const std::vector<Move> checks = sorted(listOf(CAPTURES_CHECKS, p));
    const std::vector<Move> caps = sorted(captures);
    ASSERT_TRUE(std::includes(checks.begin(), checks.end(), caps.begin(), caps.end()));
    for (Move m : quiet) {
      if (moveKind(m) == KIND_CASTLE) continue;
      Position child;
      make(p, child, m);
      const int o = (p.ctm & 1) ^ 1, e = kingSquare(child, o), t = moveTo(m);
      const Bitboard occ = occupied(child);
      const bool direct =
          ((child.pieces[p.ctm & 1][KNIGHT] & squareBit(t)) && (knightAttacks[t] & squareBit(e))) ||
          ((child.pieces[p.ctm & 1][BISHOP] & squareBit(t)) && (bishopAttacks(t, occ) & squareBit(e))) ||
          ((child.pieces[p.ctm & 1][ROOK] & squareBit(t)) && (rookAttacks(t, occ) & squareBit(e))) ||
          ((child.pieces[p.ctm & 1][QUEEN] & squareBit(t)) &&
           ((bishopAttacks(t, occ) | rookAttacks(t, occ)) & squareBit(e)));
      if (direct) {
        ASSERT_TRUE(std::binary_search(checks.begin(), checks.end(), m)) << text(m);
      }
      // givesCheck never claims a check that is not there.
      if (givesCheck(p, m)) {
        ASSERT_EQ(kingInCheck(child, o), 1) << text(m);
      }
    }

    // In check, the evasions hold exactly the legal searchable moves.
    if (p.incheck) {
      inCheck++;
      ASSERT_EQ(legalOf(p, listOf(EVASIONS, p)), legalOf(p, searchable));
    }
    ASSERT_EQ(kingInCheck(p, p.ctm), kingInCheckByMap(p, p.ctm));
    ASSERT_EQ(kingInCheck(p, p.ctm + 1), kingInCheckByMap(p, p.ctm + 1));
  });
  EXPECT_GT(positions, 5000);
  EXPECT_GT(inCheck, 200);
}

namespace {

// The ordering key of a tactical list's move, from the board: what the keyed lists must write.
int expectedKey(const Position& p, Move m, Move hash, Move k1, Move k2) {
  const int kind = moveKind(m);
  if (kind == KIND_EP) return KEY_EN_PASSANT;
  if (m == hash) return KEY_TABLE_MOVE;
  if (kind >= KIND_PROMO_Q) return KEY_PROMOTION;
  int victim = 0, mover = 0;
  for (int t = PAWN; t <= KING; t++) {
    if (p.pieces[(p.ctm & 1) ^ 1][t] & squareBit(moveTo(m))) victim = t;
    if (p.pieces[p.ctm & 1][t] & squareBit(moveFrom(m))) mover = t;
  }
  if (victim) return captureKey(victim, mover);
  if (m == k1) return KEY_FIRST_KILLER;
  if (m == k2) return KEY_SECOND_KILLER;
  return 0;
}

}  // namespace

// The keyed forms name the mover by the group that generates it, not by looking at the
// board: over random games they must write the plain lists' moves in the same order, each
// with the key the board gives it (the evasions with a table move and killers drawn from
// their own list).
TEST(Generators, KeyedListsAgreeWithThePlainListsOverRandomGames) {
  std::mt19937 rng(7);
  int captures = 0;
  forRandomGamePositions(30, [&](const Position& p) {
    for (Gen g : {CAPTURES, CAPTURES_CHECKS, EVASIONS}) {
      const std::vector<Move> plain = listOf(g, p);
      Move hash = 0, k1 = 0, k2 = 0;
      std::int32_t keyed[256];
      int n = 0;
      if (g == CAPTURES) {
        n = genCapturesKeyed(p, keyed);
      } else if (g == CAPTURES_CHECKS) {
        n = genCapturesAndChecksKeyed(p, keyed);
      } else {
        if (!plain.empty()) {
          hash = plain[rng() % plain.size()];
          k1 = plain[rng() % plain.size()];
          k2 = plain[rng() % plain.size()];
        }
        n = genEvasionsKeyed(p, keyed, hash, k1, k2);
      }
      ASSERT_EQ(n, int(plain.size())) << g;
      for (int i = 0; i < n; i++) {
        const Move m = keyed[i] & 0xffff;
        ASSERT_EQ(m, plain[i]) << g << " " << text(m);
        ASSERT_EQ(keyOf(keyed[i]), expectedKey(p, m, hash, k1, k2)) << g << " " << text(m);
        if (isCapture(p, m)) captures++;
      }
    }
  });
  EXPECT_GT(captures, 10000);
}

// The search's shortcuts around make: the legality test skipped off the exposing squares and
// the child's check flag from the moved piece and the lines through its two squares must give
// kingInCheck's answers for every move of every position of legal play.
TEST(CheckQueries, ShortcutsAfterMakeAgreeWithKingInCheckOverRandomGames) {
  int checks = 0, uncovered = 0;
  forRandomGamePositions(60, [&](const Position& p) {
    const Bitboard exposing = exposingSquares(p);
    const int c = p.ctm & 1;
    for (Move m : listOf(ALL_MOVES, p)) {
      Position child;
      make(p, child, m);
      const int illegal = kingInCheck(child, c);
      ASSERT_EQ(leavesKingInCheck(p, child, m, exposing), illegal) << text(m);
      if (illegal) continue;
      const int check = kingInCheck(child, c ^ 1);
      ASSERT_EQ(childInCheck(p, child, m), check) << text(m);
      checks += check;
      // Uncovered: still a check with the moved piece taken off the board.
      Position without = child;
      for (Bitboard& set : without.pieces[c]) set &= ~squareBit(moveTo(m));
      uncovered += check && kingInCheck(without, c ^ 1);
    }
  });
  EXPECT_GT(checks, 3000);
  EXPECT_GT(uncovered, 100);
}

namespace {

// A random set-up: two kings and up to 24 other pieces, no pawn on the first or last rank.
Position randomPosition(std::mt19937_64& rng) {
  Position p = fromFen("8/8/8/8/8/8/8/8 w - -");
  auto put = [&](int c, int t, Bitboard allowed) {
    for (;;) {
      const int s = int(rng() % 64);
      if ((occupied(p) | ~allowed) & squareBit(s)) continue;
      p.pieces[c][t] |= squareBit(s);
      p.pieces[c][ALL] |= squareBit(s);
      return;
    }
  };
  put(WHITE, KING, ~Bitboard(0));
  put(BLACK, KING, ~Bitboard(0));
  const int extra = int(rng() % 25);
  for (int i = 0; i < extra; i++) {
    const int t = 1 + int(rng() % 5);
    put(int(rng() % 2), t, t == PAWN ? ~LAST_RANKS : ~Bitboard(0));
  }
  p.ctm = int(rng() % 2);
  return p;
}

}  // namespace

TEST(CheckQueries, FastAndMapAnswersAgreeOnRandomPositions) {
  std::mt19937_64 rng(5);
  int checks = 0;
  for (int i = 0; i < 20000; i++) {
    const Position p = randomPosition(rng);
    for (int c : {WHITE, BLACK}) {
      ASSERT_EQ(kingInCheck(p, c), kingInCheckByMap(p, c));
      checks += kingInCheck(p, c);
    }
  }
  EXPECT_GT(checks, 2000);
}

TEST(Exchange, EarlyStopsGiveThePlainValueOnRandomPositions) {
  std::mt19937_64 rng(9);
  int nonzero = 0;
  for (int i = 0; i < 5000; i++) {
    const Position p = randomPosition(rng);
    for (int flip : {0, 1}) {
      const int s = (p.ctm ^ flip) & 1;
      for (Bitboard from = p.pieces[s][ALL]; from;) {
        const int f = popLowBit(from);
        for (int t = 0; t < 64; t += 1 + int(rng() % 6)) {
          if (p.pieces[s][ALL] & squareBit(t) & ~squareBit(f)) continue;
          const Move m = makeMove(f, t);
          ASSERT_EQ(see(p, m, flip), plainExchange(p, m, flip, false));
          if (flip == 0) {
            ASSERT_EQ(seeNegative(p, m), plainExchange(p, m, 0, false) < 0) << text(m);
          }
          ASSERT_EQ(seeThreat(p, m, flip), plainExchange(p, m, flip, true));
          nonzero += see(p, m, flip) != 0;
        }
      }
    }
  }
  EXPECT_GT(nonzero, 10000);
}

// hangingThreat looks only at attacked pieces; written out over every piece it must agree.
TEST(Exchange, HangingThreatAgreesWithThePlainDefinitionOnRandomPositions) {
  std::mt19937_64 rng(13);
  int positive = 0;
  for (int i = 0; i < 20000; i++) {
    Position p = randomPosition(rng);
    const int s = p.ctm & 1, o = s ^ 1;
    int want = 0;
    if (p.pieces[o][PAWN] & relativeRank[6][o]) {
      want = 15;
    } else {
      static const int order[5] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
      static const int enough[5] = {-4, -3, -2, -1, -100000};
      int worst = 0;
      for (int k = 0; k < 5; k++) {
        for (Bitboard b = p.pieces[s][order[k]]; b;) {
          const int q = popLowBit(b);
          worst = std::min(worst, plainExchange(p, makeMove(q, q), 0, true));
        }
        if (worst < enough[k]) break;
      }
      want = -worst;
    }
    ASSERT_EQ(hangingThreat(p), want);
    positive += want > 0 && want != 15;
  }
  EXPECT_GT(positive, 5000);
}
