// The staged move generator: the order of the moves it hands out in each mode, and, over
// random games, that it hands out exactly the generated moves; isPseudoLegal against the
// complete generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "search/search.h"

namespace {

std::string squareText(int s) { return {char('a' + (s & 7)), char('1' + (s >> 3))}; }

// Coordinate text with the promotion letter; kept here so these tests stand on their own.
std::string text(Move m) {
  std::string t = squareText(moveFrom(m)) + squareText(moveTo(m));
  if (moveKind(m) >= KIND_PROMO_Q) t += "qnrb"[moveKind(m) - KIND_PROMO_Q];
  return t;
}

std::vector<Move> allMoves(const Position& pos) {
  Move list[256];
  const int n = genAllMoves(pos, list);
  return std::vector<Move>(list, list + n);
}

// The generated move with this text; 0 when the position has none.
Move generated(const Position& pos, const std::string& t) {
  for (Move m : allMoves(pos))
    if (text(m) == t) return m;
  return 0;
}

// A move given as text: a generated move, or "raw:HEX" for a value the generators never
// produce (a bogus table or killer move).
Move parseMove(const Position& pos, const std::string& t) {
  if (t.empty()) return 0;
  if (t.rfind("raw:", 0) == 0) return Move(std::stoi(t.substr(4), nullptr, 16));
  const Move m = generated(pos, t);
  EXPECT_NE(m, 0) << "no move " << t;
  return m;
}

std::vector<Move> drain(const Position& pos, int mode, Move hash, Move k1, Move k2) {
  MoveGenerator g;
  genInit(pos, g, mode, hash, k1, k2);
  std::vector<Move> out;
  for (Move m; (m = nextMove(g)) != 0;) {
    out.push_back(m);
    if (out.size() > 1000) break;  // a generator that never ends
  }
  return out;
}

std::string joined(const std::vector<Move>& moves) {
  std::string s;
  for (Move m : moves) {
    if (!s.empty()) s += ' ';
    s += text(m);
  }
  return s;
}

void clearHistory(std::uint64_t value) {
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < 8; t++)
      for (int s = 0; s < 64; s++) historyGood[c][t][s] = historyBad[c][t][s] = value;
}

// ---------------------------------------------------------------------------------------
// Hand-checked orders. The history is flat, so quiet moves come in generation order.

// White Ka1 Pa2 Pb2, black Ka8 Pb3: one capture and three quiet moves.
constexpr const char* PAWNS = "k7/8/8/8/8/1p6/PP6/K7 w - - 0 1";
// White Ka1 Nb1; black Kh8 Qd2 Pc3 Pd4: Nxd2 wins, Nxc3 loses to d4xc3.
constexpr const char* KNIGHT = "7k/8/8/8/3p4/2p5/3q4/KN6 w - - 0 1";
// White e5 beside d5 with c7 guarding d6 (an ordinary exchange test would call e5xd6 a
// loss), exf6 and Kxe2.
constexpr const char* EN_PASSANT = "4k3/2p5/5b2/3pP3/8/8/4p3/4K3 w - d6 0 1";
// b7 can take on a8 and c8 or step to b8; every promotion is en prise.
constexpr const char* PROMOTION = "r1r4k/1P6/8/8/8/8/8/7K w - - 0 1";
// Ke1 in check from an undefended rook on e2.
constexpr const char* KING_TAKES = "k7/8/8/8/8/8/4r3/4K3 w - - 0 1";
// Ke1 in check from Re8; Nc3 can block on e2 (safe) or e4 (lost to d5xe4).
constexpr const char* BLOCKS = "k3r3/8/8/3p4/8/2N5/8/4K3 w - - 0 1";
// Castling, a pawn, a knight, a rook and the king: every quiet group.
constexpr const char* QUIET_GROUPS = "4k3/8/8/8/8/8/7P/R3K1N1 w Q - 0 1";

struct OrderCase {
  const char* fen;
  int mode;
  const char* hash;
  const char* killer1;
  const char* killer2;
  const char* expected;
};

const OrderCase orderCases[] = {
    // Mode 0: hash move, captures, killers, quiet moves, losing captures.
    {PAWNS, 0, "", "", "", "a2b3 a2a3 a1b1 a2a4"},
    {PAWNS, 0, "a2a4", "a2a4", "a1b1", "a2a4 a2b3 a1b1 a2a3"},
    {PAWNS, 0, "a2b3", "a1b1", "", "a2b3 a1b1 a2a3 a2a4"},
    // Not pseudo-legal here: b2 "takes" straight ahead, no piece on e2, a blocked double
    // step, a king move of two squares.
    {PAWNS, 0, "raw:251", "raw:31c", "raw:1259", "a2b3 a2a3 a1b1 a2a4"},
    {PAWNS, 0, "raw:2", "", "", "a2b3 a2a3 a1b1 a2a4"},
    {PAWNS, 1, "", "", "", "a2b3"},
    {PAWNS, 2, "a2a3", "", "", "a2a3 a2b3"},
    {KNIGHT, 0, "", "", "", "b1d2 b1a3 a1a2 a1b2 b1c3"},
    {KNIGHT, 0, "b1c3", "", "", "b1c3 b1d2 b1a3 a1a2 a1b2"},  // a hash move skips the test
    {KNIGHT, 1, "", "", "", "b1d2"},
    {KNIGHT, 2, "", "", "", "b1d2"},
    {KNIGHT, 2, "", "b1a3", "a1b2", "b1d2"},  // no killers in quiescence
    // En passant keyed 14 and never exchange-tested; as a table move it is refused.
    {EN_PASSANT, 2, "", "", "", "e5f6 e5d6 e1e2"},
    {EN_PASSANT, 2, "e5d6", "", "", "e5f6 e5d6 e1e2"},
    {EN_PASSANT, 1, "", "", "", "e5f6 e5d6 e1e2"},
    // Promotions before any capture, in generation order, never exchange-tested.
    {PROMOTION, 2, "", "", "", "b7a8q b7c8q b7b8q"},
    {PROMOTION, 2, "b7b8q", "", "", "b7b8q b7a8q b7c8q"},
    {PROMOTION, 0, "", "", "", "b7a8q b7c8q b7b8q h1g1 h1g2 h1h2"},
    // Mode 3: the king takes its undefended attacker first; moves into attack come last.
    {KING_TAKES, 3, "", "", "", "e1e2 e1d1 e1f1 e1d2 e1f2"},
    {BLOCKS, 3, "", "", "", "e1d1 e1f1 e1d2 e1f2 c3e2 e1e2 c3e4"},
    // There the killers and the hash move only raise keys, and the exchange test applies to
    // the hash move as well.
    {BLOCKS, 3, "", "c3e2", "e1f2", "c3e2 e1f2 e1d1 e1f1 e1d2 e1e2 c3e4"},
    {BLOCKS, 3, "e1f1", "c3e2", "e1f2", "e1f1 c3e2 e1f2 e1d1 e1d2 e1e2 c3e4"},
    {BLOCKS, 3, "c3e4", "", "", "e1d1 e1f1 e1d2 e1f2 c3e2 c3e4 e1e2"},
    // Equal history keys: castling, pawn steps, knights, rooks, king, double steps.
    {QUIET_GROUPS, 0, "", "", "",
     "e1c1 h2h3 g1e2 g1f3 g1h3 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 "
     "e1d1 e1f1 e1d2 e1e2 e1f2 h2h4"},
};

class StagedOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StagedOrder, HandsOutInOrder) {
  const OrderCase& c = GetParam();
  clearHistory(1);
  Position pos{};
  readFen(pos, c.fen);
  const Move hash = parseMove(pos, c.hash);
  const Move k1 = parseMove(pos, c.killer1);
  const Move k2 = parseMove(pos, c.killer2);
  EXPECT_EQ(joined(drain(pos, c.mode, hash, k1, k2)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StagedOrder, ::testing::ValuesIn(orderCases));

// Once the node is used up the generator keeps answering 0 instead of running off the end
// of its stage sequence.
TEST(StagedEnd, KeepsReturningZero) {
  Position pos{};
  readFen(pos, PAWNS);
  for (int mode = 0; mode < 4; mode++) {
    MoveGenerator g;
    genInit(pos, g, mode, 0, 0, 0);
    while (nextMove(g) != 0) {
    }
    for (int i = 0; i < 20; i++) ASSERT_EQ(nextMove(g), 0) << "mode " << mode;
  }
}

// The quiet moves follow the history ratio good / (good + bad + 1) of the side to move.
TEST(StagedHistory, QuietMovesFollowTheRatioOfTheSideToMove) {
  Position pos{};
  readFen(pos, PAWNS);
  clearHistory(0);
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a2b3 a2a3 a1b1 a2a4");
  historyGood[WHITE][KING][1] = 10;  // a1-b1: key 2048 * 10 / 11 = 1861
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a2b3 a1b1 a2a3 a2a4");
  clearHistory(1);
  historyBad[WHITE][PAWN][16] = 100;  // a2-a3: key 2048 / 102 = 20, the others 682
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a2b3 a1b1 a2a4 a2a3");
  // Equal keys from different counts: 2048 * 1 / 2 = 2048 * 2 / 4 = 1024, so a2-a3 keeps its
  // place before a1-b1.
  clearHistory(0);
  historyGood[WHITE][PAWN][16] = 1;
  historyGood[WHITE][KING][1] = 2;
  historyBad[WHITE][KING][1] = 1;
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a2b3 a2a3 a1b1 a2a4");
  clearHistory(1);
  historyBad[WHITE][PAWN][16] = 100;
  // A near-perfect record: 2048 * 10^6 / (10^6 + 2) = 2047, the largest key.
  historyGood[WHITE][PAWN][24] = 1000000;  // a2-a4
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a2b3 a2a4 a1b1 a2a3");

  // Black to move reads black's counters.
  readFen(pos, "k7/pp6/1P6/8/8/8/8/7K b - - 0 1");
  clearHistory(1);
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a7b6 a7a6 a8b8 a7a5");
  historyGood[WHITE][KING][57] = 1000;
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a7b6 a7a6 a8b8 a7a5");
  historyGood[BLACK][KING][57] = 1000;
  EXPECT_EQ(joined(drain(pos, 0, 0, 0, 0)), "a7b6 a8b8 a7a6 a7a5");
  clearHistory(1);
}

// More than 32 losing captures: all of them must survive the quiet stage, which writes after
// them. A set-up position (more pieces than a game can have) of white queens among black
// pawns that defend each other.
TEST(StagedDeferred, ManyLosingCapturesAreAllHandedOutLast) {
  Position pos{};
  readFen(pos, "k7/pppppppp/pQpQpQpQ/QpQpQpQp/pQpQpQpQ/QpQpQpQp/8/7K w - - 0 1");
  clearHistory(1);
  const std::vector<Move> all = allMoves(pos);
  const std::vector<Move> out = drain(pos, 0, 0, 0, 0);
  std::vector<Move> want;
  for (Move m : all)
    if (moveKind(m) <= KIND_PROMO_Q) want.push_back(m);
  std::vector<Move> got = out;
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // The losing captures come after every quiet move.
  std::size_t lastQuiet = 0, firstLoss = out.size();
  int losses = 0;
  for (std::size_t i = 0; i < out.size(); i++) {
    const bool capture = (pos.pieces[BLACK][ALL] >> moveTo(out[i])) & 1;
    if (!capture) lastQuiet = i;
    if (capture && see(pos, out[i], 0) < 0) {
      losses++;
      firstLoss = std::min(firstLoss, i);
    }
  }
  EXPECT_GT(losses, 32);
  EXPECT_GT(firstLoss, lastQuiet);
}

// ---------------------------------------------------------------------------------------
// Random games: every position met is checked in all modes.

bool isQuiet(const Position& pos, Move m) {
  return moveKind(m) != KIND_EP && moveKind(m) < KIND_PROMO_Q &&
         !((occupied(pos) >> moveTo(m)) & 1);
}

bool sameSquares(Move a, Move b) { return (a & 0xfff) == (b & 0xfff); }

// What isPseudoLegal must answer for any 15-bit value, from the complete list: en passant
// never; castling exactly as generated; otherwise a generated move with the same squares,
// where the kind is looked at only to demand a pawn for kind 1 and kind 1 for a double step.
int expectedPseudoLegal(const Position& pos, const std::vector<Move>& all, Move m) {
  const int kind = moveKind(m);
  if (m == 0 || kind == KIND_EP) return 0;
  if (kind == KIND_CASTLE) return std::count(all.begin(), all.end(), m) > 0;
  const bool pawn = (pos.pieces[sideToMove(pos)][PAWN] >> moveFrom(m)) & 1;
  for (Move g : all) {
    if (!sameSquares(g, m) || moveKind(g) == KIND_EP || moveKind(g) == KIND_CASTLE) continue;
    if (kind == KIND_DOUBLE && !pawn) return 0;
    if (moveKind(g) == KIND_DOUBLE && kind != KIND_DOUBLE) return 0;
    return 1;
  }
  return 0;
}

bool legal(const Position& pos, Move m, Position& child) {
  if (!make(pos, child, m)) return false;
  if (kingInCheck(child, pos.ctm)) return false;
  child.incheck = kingInCheck(child, child.ctm);
  return true;
}

class RandomGames : public ::testing::Test {
 protected:
  std::mt19937 rng{20240611};

  int below(int n) { return int(rng() % std::uint32_t(n)); }

  // A table or killer move as the search may pass it: none, a move of this position, or a
  // value none of the generated moves matches.
  Move someMove(const Position& pos, const std::vector<Move>& all, bool quietOnly) {
    switch (below(3)) {
      case 0: return 0;
      case 1: {
        std::vector<Move> pick;
        for (Move m : all)
          if (!quietOnly || isQuiet(pos, m)) pick.push_back(m);
        if (!pick.empty()) return pick[std::size_t(below(int(pick.size())))];
        return 0;
      }
      default:
        for (;;) {
          const Move m = Move(rng() & 0x7fff);
          bool matches = false;
          for (Move g : all) matches |= sameSquares(g, m);
          if (!matches) return m;
        }
    }
  }

  void checkPosition(const Position& pos) {
    const std::vector<Move> all = allMoves(pos);
    std::vector<Move> want;  // everything but the under-promotions
    for (Move m : all)
      if (m <= 0x4fff) want.push_back(m);
    std::sort(want.begin(), want.end());

    // The hash move may be any generated move; killers are quiet (as the search stores
    // them), since a killer that is a capture here would come out twice.
    Move hash = someMove(pos, all, false);
    if (hash > 0x4fff) hash = 0;  // the search never meets an under-promotion
    const Move k1 = someMove(pos, all, true);
    const Move k2 = someMove(pos, all, true);

    std::vector<Move> got = drain(pos, pos.incheck ? 3 : 0, hash, k1, k2);
    std::sort(got.begin(), got.end());
    if (!pos.incheck) {
      ASSERT_EQ(got, want) << describe(pos);
    } else {
      // Evasions: no move twice, only generated moves, and every legal one.
      ASSERT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << describe(pos);
      for (Move m : got) ASSERT_TRUE(std::binary_search(want.begin(), want.end(), m)) << text(m);
      Position child;
      for (Move m : want)
        if (legal(pos, m, child)) {
          ASSERT_TRUE(std::binary_search(got.begin(), got.end(), m))
              << "legal evasion missing: " << text(m) << " " << describe(pos);
        }
    }
    for (int mode : {1, 2}) {
      if (pos.incheck) break;
      std::vector<Move> q = drain(pos, mode, hash, 0, 0);
      std::sort(q.begin(), q.end());
      ASSERT_EQ(std::adjacent_find(q.begin(), q.end()), q.end()) << describe(pos);
      for (Move m : q) ASSERT_TRUE(std::binary_search(want.begin(), want.end(), m)) << text(m);
    }

    for (Move m : all) ASSERT_EQ(isPseudoLegal(pos, m), moveKind(m) == KIND_EP ? 0 : 1) << text(m);
    for (int i = 0; i < 60; i++) {
      // Half of the bogus moves start from one of the mover's own pieces.
      Move m = Move(rng() & 0x7fff);
      if (i & 1) {
        Bitboard own = pos.pieces[sideToMove(pos)][ALL];
        for (int k = below(popCount(own)); k > 0; k--) own &= own - 1;
        m = (m & ~0xfc0) | (lowBit(own) << 6);
      }
      ASSERT_EQ(isPseudoLegal(pos, m), expectedPseudoLegal(pos, all, m))
          << "move 0x" << std::hex << m << " " << text(m) << " " << describe(pos);
    }
  }

  // Plays a random legal move of pos into next; false when there is none.
  bool playRandomMove(const Position& pos, Position& next) {
    std::vector<Move> legalMoves;
    Position child;
    for (Move m : allMoves(pos))
      if (legal(pos, m, child)) legalMoves.push_back(m);
    if (legalMoves.empty()) return false;
    legal(pos, legalMoves[std::size_t(below(int(legalMoves.size())))], next);
    return true;
  }

  static std::string describe(const Position& pos) {
    char fen[128];
    writeFen(pos, fen);
    return fen;
  }
};

TEST_F(RandomGames, GeneratorAgreesWithTheCompleteList) {
  const char* starts[] = {
      START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
  };
  clearHistory(1);
  Position game[121];
  int positions = 0;
  for (int round = 0; round < 40; round++) {
    readFen(game[0], starts[round % 5]);
    for (int ply = 0; ply < 120; ply++) {
      const Position& pos = game[ply];
      checkPosition(pos);
      if (HasFatalFailure()) return;
      positions++;
      // Vary the history so the quiet order is not always the generation order.
      for (int k = 0; k < 4; k++) historyGood[below(2)][1 + below(6)][below(64)] += below(50);
      if (!playRandomMove(pos, game[ply + 1])) break;
    }
  }
  EXPECT_GT(positions, 2000);
  clearHistory(1);
}

// The staged generator walks the same tree as perft: with the legality test after make,
// the moves it hands out at every node are exactly the legal moves (these positions meet
// no under-promotion at these depths).
std::uint64_t stagedPerft(const Position& pos, int depth) {
  MoveGenerator g;
  genInit(pos, g, pos.incheck ? 3 : 0, 0, 0, 0);
  std::uint64_t nodes = 0;
  Position child;
  for (Move m; (m = nextMove(g)) != 0;) {
    if (!legal(pos, m, child)) continue;
    nodes += depth == 1 ? 1 : stagedPerft(child, depth - 1);
  }
  return nodes;
}

TEST(StagedPerft, HandsOutExactlyTheLegalMoves) {
  const struct {
    const char* fen;
    int depth;
    std::uint64_t nodes;
  } cases[] = {
      {START_FEN, 4, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
  };
  clearHistory(1);
  for (const auto& c : cases) {
    Position pos{};
    readFen(pos, c.fen);
    EXPECT_EQ(stagedPerft(pos, c.depth), c.nodes) << c.fen;
  }
}

}  // namespace

// The quiet stage over random games with counters spread over the whole key range, so that
// long lists take the counting pass: its order must be the stable sort of the groups' order
// (castling, pawn steps, knights, bishops, rooks, queens, king, double steps) by the key,
// highest first.
TEST_F(RandomGames, QuietOrderIsTheStableSortOfTheGroupsByHistory) {
  using Gen = int (*)(const Position&, int, Move*);
  const struct {
    Gen gen;
    int type;
  } groups[] = {{genCastling, KING},       {genPawnPushes, PAWN}, {genKnightQuiet, ::KNIGHT},
                {genBishopQuiet, BISHOP}, {genRookQuiet, ROOK},  {genQueenQuiet, QUEEN},
                {genKingQuiet, KING},     {genDoubleSteps, PAWN}};
  Position game[81];
  int longLists = 0;
  for (int round = 0; round < 30; round++) {
    readFen(game[0], START_FEN);
    for (int ply = 0; ply < 80; ply++) {
      const Position& pos = game[ply];
      const int c = sideToMove(pos);
      for (int t = 0; t < 8; t++)
        for (int s = 0; s < 64; s++) {
          // Small counters as well as large ones: many equal keys, and a spread of them.
          historyGood[c][t][s] = below(4) == 0 ? 0 : below(ply < 40 ? 3 : 2000);
          historyBad[c][t][s] = below(2000);
        }
      if (!pos.incheck) {
        std::vector<std::pair<int, Move>> want;
        for (const auto& grp : groups) {
          Move list[256];
          const int n = grp.gen(pos, c, list);
          for (int i = 0; i < n; i++) {
            const std::uint64_t good = historyGood[c][grp.type][moveTo(list[i])];
            const std::uint64_t bad = historyBad[c][grp.type][moveTo(list[i])];
            want.push_back({int(good * 2048 / (good + bad + 1)), list[i]});
          }
        }
        std::stable_sort(want.begin(), want.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<Move> wantMoves, got;
        for (const auto& e : want) wantMoves.push_back(e.second);
        for (Move m : drain(pos, 0, 0, 0, 0))
          if (isQuiet(pos, m)) got.push_back(m);
        ASSERT_EQ(joined(got), joined(wantMoves)) << describe(pos);
        longLists += got.size() >= 24;
      }
      if (!playRandomMove(pos, game[ply + 1])) break;
    }
  }
  EXPECT_GT(longLists, 500);
  clearHistory(1);
}
