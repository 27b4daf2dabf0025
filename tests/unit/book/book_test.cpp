// The book file, its lookup, and the report's minimax, checked against a plain recursive
// walk written straight from the rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <unordered_set>
#include <string>
#include <vector>

#include "book/book.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// The position after a line of moves from the start position, in move text.
Position positionAfter(const std::vector<std::string>& moves) {
  static Position records[2];
  records[0] = Position{};
  readFen(records[0], START_FEN);
  for (std::size_t i = 0; i < moves.size(); i++) {
    bool found = textToMove(records[i & 1], records[(i + 1) & 1], moves[i].c_str());
    EXPECT_TRUE(found) << moves[i];
  }
  return records[moves.size() & 1];
}

// The legal moves the book walks: those of the staged generator (which, unlike the complete
// list, has no under-promotions).
std::vector<Move> legalMoves(const Position& pos) {
  MoveGenerator g;
  genInit(pos, g, 0, 0, 0, 0);
  std::vector<Move> legal;
  for (Move m; (m = nextMove(g)) != 0;) {
    Position child;
    if (make(pos, child, m) && !kingInCheck(child, pos.ctm)) legal.push_back(m);
  }
  return legal;
}

int lineLength(const Move* line) {
  int n = 0;
  while (n < PV_LENGTH && line[n]) n++;
  return n;
}

// A book held in memory, filled through the same lookup the report uses.
struct TestBook {
  std::vector<BookEntry> slots;
  explicit TestBook(std::size_t n = 1 << 12) : slots(n) {}

  BookTable table() {
    BookTable t;
    t.count = slots.size();
    t.mask = slots.size() - 1;
    t.entries = slots.data();
    return t;
  }
  void put(std::uint64_t key, int score, int depth) {
    BookEntry* e = bookLookup(table(), key);
    ASSERT_NE(e, nullptr);
    *e = BookEntry{key, std::int16_t(score), std::uint16_t(depth), 1, 0};
  }
  void put(const std::vector<std::string>& moves, int score, int depth = 8) {
    put(positionAfter(moves).key, score, depth);
  }
  std::string report() {
    std::FILE* f = std::tmpfile();
    writeBookReport(table(), f);
    std::rewind(f);
    std::string out;
    for (int ch; (ch = std::fgetc(f)) != EOF;) out.push_back(char(ch));
    std::fclose(f);
    return out;
  }
};

// ---------------------------------------------------------------------------------------
// The reference: the rules as written, a plain recursion without remembered results. A
// position is told apart by its key and castling squares; one already on the line counts
// as not searched.
struct Seen {
  std::uint64_t key;
  Bitboard castle;
};

int referenceMinimax(const BookTable& book, const Position& pos, std::vector<Seen>& line,
                     Move* bestLine) {
  int best = -32001;
  bestLine[0] = 0;
  MoveGenerator g;
  genInit(pos, g, 0, 0, 0, 0);
  for (Move m; (m = nextMove(g)) != 0;) {
    Position child;
    make(pos, child, m);
    if (kingInCheck(child, pos.ctm)) continue;
    const BookEntry* e = searchedBookEntry(book, child.key);
    if (!e) continue;
    bool repeated = false;
    for (const Seen& s : line)
      repeated |= s.key == child.key && s.castle == (child.moved & CASTLE_SQUARES);
    if (repeated) continue;
    line.push_back({child.key, child.moved & CASTLE_SQUARES});
    Move childLine[PV_LENGTH];
    int s = -referenceMinimax(book, child, line, childLine);
    line.pop_back();
    if (s == 32001) s = -e->score;
    if (s > best) {
      best = s;
      bestLine[0] = m;
      int i = 0;
      for (; i < 62 && childLine[i]; i++) bestLine[i + 1] = childLine[i];
      bestLine[i + 1] = 0;
    }
  }
  return best;
}

std::string referenceReport(const BookTable& book) {
  int total = 0, searched = 0;
  for (std::size_t i = 0; i < book.count && i < (1u << 20); i++) {
    total += book.entries[i].used != 0;
    searched += book.entries[i].used && book.entries[i].depth;
  }
  char buf[512];
  std::snprintf(buf, sizeof buf, "   Total book size: %8d\nPositions searched: %8d\n\n", total,
                searched);
  std::string out = buf;

  Position root{};
  readFen(root, START_FEN);
  std::vector<std::pair<int, std::string>> list;
  MoveGenerator g;
  genInit(root, g, 0, 0, 0, 0);
  for (Move m; (m = nextMove(g)) != 0;) {
    Position child;
    make(root, child, m);
    if (kingInCheck(child, root.ctm)) continue;
    const BookEntry* e = searchedBookEntry(book, child.key);
    if (!e) continue;
    std::vector<Seen> line{{root.key, root.moved & CASTLE_SQUARES},
                           {child.key, child.moved & CASTLE_SQUARES}};
    Move childLine[PV_LENGTH], full[PV_LENGTH];
    int s = -referenceMinimax(book, child, line, childLine);
    if (s == 32001) s = -e->score;
    full[0] = m;
    int i = 0;
    for (; i < 62 && childLine[i]; i++) full[i + 1] = childLine[i];
    full[i + 1] = 0;
    pvToText(full, buf);
    list.push_back({s, buf});
  }
  for (std::size_t i = 0; i + 1 < list.size(); i++)
    for (std::size_t j = i + 1; j < list.size(); j++)
      if (list[j].first > list[i].first) std::swap(list[i], list[j]);
  for (auto& [s, t] : list) {
    std::snprintf(buf, sizeof buf, "%5d  %s\n", s, t.c_str());
    out += buf;
  }
  return out;
}

const char HEADER_ONE_UNSEARCHED[] = "   Total book size:        1\nPositions searched:        0\n\n";

}  // namespace

// ---------------------------------------------------------------------------------------
TEST(BookFile, EntriesAreLittleEndianOnEveryBuild) {
  BookEntry e{0x0123456789abcdefULL, -25, 0x1234, 1, 0};
  unsigned char bytes[16];
  encodeBookEntry(e, bytes);
  const unsigned char expected[16] = {0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01,
                                      0xe7, 0xff, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00};
  for (int i = 0; i < 16; i++) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
  BookEntry back{};
  decodeBookEntry(bytes, back);
  EXPECT_EQ(back.key, e.key);
  EXPECT_EQ(back.score, -25);
  EXPECT_EQ(back.depth, 0x1234);
  EXPECT_EQ(back.used, 1);
}

TEST(BookFile, LookupProbesLinearlyAndAlwaysEnds) {
  TestBook b(8);
  // Keys 6, 14 and 22 all start at slot 6: the third wraps round to slot 0.
  b.put(6, 1, 1);
  b.put(14, 2, 1);
  b.put(22, 3, 0);
  BookTable t = b.table();
  EXPECT_EQ(bookLookup(t, 14) - t.entries, 7);
  EXPECT_EQ(bookLookup(t, 22) - t.entries, 0);
  EXPECT_EQ(bookLookup(t, 30) - t.entries, 1);  // the empty slot that ends the probe
  EXPECT_FALSE(bookLookup(t, 30)->used);
  EXPECT_NE(searchedBookEntry(t, 14), nullptr);
  EXPECT_EQ(searchedBookEntry(t, 22), nullptr);  // in the book but not searched
  EXPECT_EQ(searchedBookEntry(t, 30), nullptr);

  // A table without an empty slot: a missing key is not found, and the probe ends.
  TestBook full(4);
  for (std::uint64_t k = 0; k < 4; k++) full.put(k * 4 + 1, 0, 1);
  EXPECT_EQ(bookLookup(full.table(), 3), nullptr);
  EXPECT_EQ(searchedBookEntry(full.table(), 3), nullptr);
  TestBook one(1);
  one.put(77, 0, 1);
  EXPECT_EQ(bookLookup(one.table(), 78), nullptr);
  EXPECT_EQ(bookLookup(one.table(), 77), one.slots.data());
}

TEST(BookFile, LoadAcceptsOnlyPowerOfTwoEntryCounts) {
  char dir[] = "/tmp/varn-book-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/varn.book";
  BookEntry e{0x1122334455667788ULL, 7, 3, 1, 0};
  unsigned char entry[16];
  encodeBookEntry(e, entry);

  struct Case {
    long bytes;  // -1: no file
    bool loads;
    const char* message;
  };
  const Case cases[] = {
      {-1, false, "cannot open"}, {0, false, "is empty"},
      {17, false, "not a power of two"}, {48, false, "not a power of two"},
      {16, true, ""}, {64, true, ""},
  };
  for (const Case& c : cases) {
    std::remove(path.c_str());
    if (c.bytes >= 0) {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      for (long i = 0; i < c.bytes; i++) std::fputc(i < 16 ? entry[i] : 0, f);
      std::fclose(f);
    }
    BookTable book;
    testing::internal::CaptureStderr();
    bool loaded = loadBook(path.c_str(), book);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, c.loads) << c.bytes << " bytes";
    if (!c.loads) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      EXPECT_NE(err.find(path), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(err, "");
    EXPECT_EQ(book.count, std::size_t(c.bytes / 16));
    EXPECT_EQ(book.mask, book.count - 1);
    EXPECT_EQ(book.entries[0].key, e.key);
    EXPECT_EQ(book.entries[0].depth, 3);
    // The report counts over the slots there are, not over 2^20.
    std::FILE* out = std::tmpfile();
    writeBookReport(book, out);
    std::rewind(out);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    EXPECT_STREQ(line, "   Total book size:        1\n");
    std::fclose(out);
    freeBook(book);
  }
  std::remove(path.c_str());
  rmdir(dir);
}

// ---------------------------------------------------------------------------------------
TEST(BookReport, PrintsTotalsAndScoredFirstMoves) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::vector<std::string>, std::pair<int, int>>> book;  // {score, depth}
    std::string expected;
  };
  const Case cases[] = {
      {"start position only, not searched", {{{}, {0, 0}}}, HEADER_ONE_UNSEARCHED},
      {"a child without searched children gives its negated stored score",
       {{{}, {5, 10}}, {{"e2e4"}, {-25, 10}}},
       "   Total book size:        2\nPositions searched:        2\n\n   25  e2e4 \n"},
      {"an unsearched child is left out",
       {{{}, {5, 10}}, {{"e2e4"}, {-25, 0}}},
       "   Total book size:        2\nPositions searched:        1\n\n"},
      // d2d3, g1f3, g1h3, d2d4 in generator order. The exchange sort puts g1h3 before
      // g1f3 (equal scores), where a stable sort would not. Under e2e4, black's best reply
      // e7e5 is the second one tried, and the line goes three moves deep.
      {"several first moves, best first by exchange sort",
       {{{"d2d3"}, {-5, 4}},
        {{"g1f3"}, {-10, 4}},
        {{"g1h3"}, {-10, 4}},
        {{"d2d4"}, {-40, 4}},
        {{"e2e4"}, {99, 4}},
        {{"e2e4", "c7c5"}, {20, 4}},
        {{"e2e4", "e7e5"}, {15, 4}},
        {{"e2e4", "e7e5", "g1f3"}, {50, 4}}},
       "   Total book size:        8\nPositions searched:        8\n\n"
       "   40  d2d4 \n   10  g1h3 \n   10  g1f3 \n    5  d2d3 \n  -50  e2e4 e7e5 g1f3 \n"},
      // Nf3 Nf6 Ng1 Ng8 comes back to the start position, which is on the line already.
      {"a cycle back to the start position ends",
       {{{}, {0, 6}},
        {{"g1f3"}, {-30, 6}},
        {{"g1f3", "g8f6"}, {12, 6}},
        {{"g1f3", "g8f6", "f3g1"}, {-7, 6}}},
       "   Total book size:        4\nPositions searched:        4\n\n"
       "    7  g1f3 g8f6 f3g1 \n"},
  };
  for (const Case& c : cases) {
    TestBook b;
    for (auto& [moves, v] : c.book) b.put(moves, v.first, v.second);
    EXPECT_EQ(b.report(), c.expected) << c.name;
    EXPECT_EQ(referenceReport(b.table()), c.expected) << c.name << " (reference)";
  }
}

// Books rich in transpositions and cycles (knights going out and back, a few pawn moves):
// remembering results must never change what the plain recursion prints.
TEST(BookReport, RememberedResultsMatchThePlainRecursion) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 30; round++) {
    TestBook b;
    if (rng() % 2) b.put(std::vector<std::string>{}, int(rng() % 41) - 20, 5);
    for (int lineNo = 0; lineNo < 25; lineNo++) {
      Position pos[2] = {};
      readFen(pos[0], START_FEN);
      int plies = 1 + int(rng() % 7);
      for (int ply = 0; ply < plies; ply++) {
        const Position& cur = pos[ply & 1];
        std::vector<Move> moves;
        for (Move m : legalMoves(cur)) {
          int from = moveFrom(m);
          bool knight = (cur.pieces[sideToMove(cur)][KNIGHT] >> from) & 1;
          if (knight || rng() % 8 == 0) moves.push_back(m);
        }
        if (moves.empty()) break;
        make(cur, pos[(ply + 1) & 1], moves[rng() % moves.size()]);
        const Position& next = pos[(ply + 1) & 1];
        if (rng() % 4) b.put(next.key, int(rng() % 201) - 100, 1 + int(rng() % 3));
      }
    }
    std::string expected = referenceReport(b.table());
    ASSERT_EQ(b.report(), expected) << "round " << round;

    Position start{};
    readFen(start, START_FEN);
    std::vector<Seen> line{{start.key, start.moved & CASTLE_SQUARES}};
    Move refLine[PV_LENGTH], gotLine[PV_LENGTH];
    int ref = referenceMinimax(b.table(), start, line, refLine);
    EXPECT_EQ(bookMinimax(b.table(), start, gotLine), ref) << "round " << round;
    for (int i = 0; i <= lineLength(refLine); i++) EXPECT_EQ(gotLine[i], refLine[i]);
  }
}

// A single line of distinct searched positions, deeper than a variation holds: the line
// stops at 63 moves, and positions past the depth limit count as not searched.
TEST(BookReport, DeepLinesAreCutToTheVariationAndTheDepthLimit) {
  // A random walk that never repeats a position and never steps onto a position that an
  // earlier one (other than its parent) reaches in one move: the book is one single line.
  constexpr int PLIES = 120;
  std::vector<Position> game;
  auto walk = [&game](std::uint32_t seed) {
    std::mt19937 rng(seed);
    game.assign(1, Position{});
    readFen(game[0], START_FEN);
    std::unordered_set<std::uint64_t> seen{game[0].key}, reachedBefore;
    std::vector<std::uint64_t> parentChildren;
    while (int(game.size()) <= PLIES) {
      std::vector<Position> fresh;
      std::vector<std::uint64_t> children;
      for (Move m : legalMoves(game.back())) {
        Position c;
        make(game.back(), c, m);
        children.push_back(c.key);
        if (!seen.count(c.key) && !reachedBefore.count(c.key)) fresh.push_back(c);
      }
      if (fresh.empty()) return false;  // mated, stalemated or hemmed in: try another walk
      game.push_back(fresh[rng() % fresh.size()]);
      seen.insert(game.back().key);
      reachedBefore.insert(parentChildren.begin(), parentChildren.end());
      parentChildren = children;
    }
    return true;
  };
  std::uint32_t seed = 1;
  while (!walk(seed)) ASSERT_LT(++seed, 100u);

  constexpr int LIMIT = 90;
  TestBook b(1 << 12);
  for (int ply = 1; ply <= PLIES; ply++)
    b.put(game[std::size_t(ply)].key, ply == LIMIT ? 77 : ply == PLIES ? 55 : 1, 2);

  // The deepest position searched gives its parent its negated stored score, and every ply
  // above negates once more.
  struct Case {
    int maxPly;
    int expected;
  };
  for (Case c : {Case{BOOK_MAX_PLY, PLIES % 2 ? -55 : 55}, Case{LIMIT, LIMIT % 2 ? -77 : 77}}) {
    Move line[PV_LENGTH];
    EXPECT_EQ(bookMinimax(b.table(), game[0], line, c.maxPly), c.expected) << c.maxPly;
    ASSERT_EQ(lineLength(line), 63);
    EXPECT_EQ(line[63], 0);
    for (int i = 0; i < 63; i++) EXPECT_EQ(line[i], game[std::size_t(i) + 1].last) << i;
  }
}

// Every position the knights reach in a few plies, all searched: the positions are few, but
// the lines through their cycles are past counting. The walk stops at its budget, says so,
// and still scores the first moves (without the budget it would not end in a lifetime).
TEST(BookReport, TangledCyclesEndAtTheWalkBudget) {
  TestBook b(1 << 14);
  Position start{};
  readFen(start, START_FEN);
  std::vector<Position> layer{start}, next;
  std::unordered_set<std::uint64_t> seen{start.key};
  std::mt19937 rng(7);
  for (int ply = 0; ply < 4; ply++, layer.swap(next)) {
    next.clear();
    for (const Position& pos : layer)
      for (Move m : legalMoves(pos)) {
        if (!((pos.pieces[sideToMove(pos)][KNIGHT] >> moveFrom(m)) & 1)) continue;
        Position child;
        make(pos, child, m);
        child.prev = nullptr;
        if (seen.insert(child.key).second) {
          b.put(child.key, int(rng() % 101) - 50, 4);
          next.push_back(child);
        }
      }
  }
  ::testing::internal::CaptureStderr();
  std::string out = b.report();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("book walk cut after "), std::string::npos) << err;
  for (const char* first : {"b1a3", "b1c3", "g1f3", "g1h3"})
    EXPECT_NE(out.find(std::string("  ") + first + " "), std::string::npos) << first << "\n" << out;
}
