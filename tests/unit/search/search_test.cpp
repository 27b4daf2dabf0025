// The search's own rules: score texts and table conversions, the repetition walk, the
// passed-pawn targets, and the behaviour of the quiescence, zero-window and root searches on
// small positions whose answers are known.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/searchcore.h"

using namespace searchcore;

namespace {

// A root as the search driver prepares it, and the search state of a fresh search with an
// empty table.
Position rootOf(const char* fen) {
  Position pos{};
  readFen(pos, fen);
  pos.psq = computePsq(pos);
  pos.phase = computePhase(pos);
  return pos;
}

// The engine polls its standard input during a search. The tests give it a pipe that never
// ends and never blocks, so that a test can send it "stop" at a chosen node.
int inputPipe = -1;

void sendInput(const char* line) {
  ASSERT_EQ(write(inputPipe, line, std::strlen(line)), ssize_t(std::strlen(line)));
}

void freshSearchState() {
  if (inputPipe < 0) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    dup2(fds[0], 0);
    close(fds[0]);
    inputPipe = fds[1];
  }
  if (tt.table == nullptr) tt = ttAlloc(1);
  ttClear(tt);
  std::memset(killer1, 0, sizeof killer1);
  std::memset(killer2, 0, sizeof killer2);
  std::memset(checkKiller1, 0, sizeof checkKiller1);
  std::memset(checkKiller2, 0, sizeof checkKiller2);
  std::memset(historyGood, 0, sizeof historyGood);
  std::memset(historyBad, 0, sizeof historyBad);
  ageHistory();
  abortSearch = 0;
  ponderMode = 0;
  searchStart = clockNow();
  hardDeadline = searchStart + 1e9;
  nodeCount = 0;
}

// Plays coordinate moves into consecutive records of line, starting from line[0].
void play(Position* line, std::initializer_list<const char*> moves) {
  int i = 0;
  for (const char* m : moves) {
    ASSERT_TRUE(textToMove(line[i], line[i + 1], m)) << m;
    ++i;
  }
}

std::string text(int score) {
  char out[16];
  scoreText(score, out);
  return out;
}

}  // namespace

TEST(ScoreText, CentipawnsAndMateDistances) {
  const struct {
    int score;
    const char* text;
  } cases[] = {
      {0, "cp 0"},           {-57, "cp -57"},        {31800, "cp 31800"},   {-31800, "cp -31800"},
      {31801, "mate 100"},   {31999, "mate 1"},      {31998, "mate 2"},     {31997, "mate 2"},
      {-32000, "mate -1"},   {-31998, "mate -1"},    {-31997, "mate -2"},   {-31996, "mate -2"},
      {-31801, "mate -100"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.score), c.text) << c.score;
}

TEST(ScoreText, TableScoresAreRelativeToTheStoringNode) {
  const struct {
    int score, ply, stored;
  } cases[] = {
      {31990, 5, 31995}, {-31990, 5, -31995}, {31800, 3, 31803}, {-31800, 3, -31803},
      {31799, 3, 31799}, {-31799, 3, -31799}, {0, 7, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scoreToTT(c.score, c.ply), c.stored) << c.score;
    EXPECT_EQ(scoreFromTT(c.stored, c.ply), c.score) << c.score;
  }
  EXPECT_EQ(matedIn(3), 3 - 32000);
}

TEST(PeriodicCheck, DeadlineAndStopWithAndWithoutPondering) {
  freshSearchState();
  const struct {
    bool ponder, deadlinePassed, stopSent;
    std::uint32_t tick;  // tickCount after the entry
    bool returns, aborts;
  } cases[] = {
      {false, true, false, 0x30000, true, true},
      {true, true, false, 0x30000, false, false},   // no deadline while pondering
      {false, false, true, 0x30000, true, true},    // "stop" read at the poll
      {true, false, true, 0x30000, false, true},    // pondering: the node goes on, the flag unwinds
      {false, true, false, 0x30400, true, true},    // the clock is read every 1024 entries...
      {false, false, true, 0x30400, false, false},  // ...the input only every 65536
      {false, true, false, 0x30401, false, false},  // nothing between the marks
  };
  for (const auto& c : cases) {
    abortSearch = 0;
    ponderMode = c.ponder;
    hardDeadline = clockNow() + (c.deadlinePassed ? -1.0 : 1000.0);
    if (c.stopSent) sendInput("stop\n");
    tickCount = c.tick - 1;
    EXPECT_EQ(periodicCheck(), c.returns) << std::hex << c.tick << " ponder " << c.ponder;
    EXPECT_EQ(abortSearch, c.aborts ? 1 : 0) << std::hex << c.tick << " ponder " << c.ponder;
    if (c.stopSent && !c.aborts) {  // read the "stop" that was not polled
      tickCount = 0xffff;
      periodicCheck();
    }
  }
  ponderMode = 0;
  abortSearch = 0;
  hardDeadline = clockNow() + 1e9;
}

TEST(Repetition, WalkComparesRecordsOfTheSameSideAndStopsAtFenAndNullRecords) {
  Position line[8];
  readFen(line[0], START_FEN);
  play(line, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"});
  // Record 4 is the start position again, but record 0 comes from a FEN: not compared.
  EXPECT_FALSE(isRepetition(line[4]));
  // Record 5 repeats record 1, four plies back (the walk's visit 3).
  EXPECT_TRUE(isRepetition(line[5]));
  EXPECT_FALSE(isRepetition(line[3]));

  // A null move on the way ends the walk: record 3 below repeats record 1's board and side,
  // but the null record lies between them.
  Position nulls[4];
  readFen(nulls[0], START_FEN);
  ASSERT_TRUE(textToMove(nulls[0], nulls[1], "g1f3"));
  make(nulls[1], nulls[2], 0);
  make(nulls[2], nulls[3], 0);
  EXPECT_EQ(nulls[3].key, nulls[1].key);
  EXPECT_FALSE(isRepetition(nulls[3]));
}

TEST(PassedTargets, FarHalfSquaresOutOfEnemyPawnReach) {
  const struct {
    const char* fen;
    int side;
    Bitboard targets;
  } cases[] = {
      // No enemy pawns: the whole far half.
      {"4k3/8/8/8/8/8/8/4K3 w - -", WHITE, 0xffffffff00000000ULL},
      {"4k3/8/8/8/8/8/8/4K3 b - -", BLACK, 0x00000000ffffffffULL},
      // A black pawn on d7 guards c6-e6 and c5-e5 (and everything below); ranks 7 and 8
      // stay free.
      {"4k3/3p4/8/8/8/8/8/4K3 w - -", WHITE, 0xffffffff00000000ULL & ~0x00001c1c00000000ULL},
      // A white pawn on a2 covers a3, b3 and everything above them on the a- and b-files.
      {"4k3/8/8/8/8/8/P7/4K3 b - -", BLACK, 0x00000000ffffffffULL & ~0x0000000003030000ULL},
      // An a-pawn does not wrap round to the h-file.
      {"4k3/p7/8/8/8/8/8/4K3 w - -", WHITE, 0xffffffff00000000ULL & ~0x0000030300000000ULL},
  };
  for (const auto& c : cases) {
    Position pos = rootOf(c.fen);
    EXPECT_EQ(passedTargets(pos, c.side), c.targets) << c.fen;
  }
}

TEST(Quiescence, MateCheckAndStandPat) {
  freshSearchState();
  Move pv[PV_LENGTH];

  // Checkmated inside the quiescence search: the mate score of the ply.
  Position mated = rootOf("rnbqkbnr/ppppp2p/5p2/6pQ/3PP3/8/PPP2PPP/RNB1KBNR b KQkq - 1 3");
  ASSERT_EQ(mated.incheck, 1);
  EXPECT_EQ(qsearch(mated, -INFINITE, INFINITE, 0, 5, pv), matedIn(5));

  // A quiet check is tried at the first quiescence ply only: Ra8 mates in one there, while
  // the deeper plies (captures only) see nothing to do.
  Position backRank = rootOf("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  EXPECT_EQ(qsearch(backRank, -INFINITE, INFINITE, 0, 0, pv), MATE - 1);
  EXPECT_EQ(pv[0], makeMove(0, 56));
  EXPECT_EQ(pv[1], 0);
  const int eval = evaluate(backRank);
  EXPECT_EQ(qsearch(backRank, -INFINITE, INFINITE, -2, 0, pv), eval);
  EXPECT_EQ(pv[0], 0);

  // Standing pat at or above beta: the static score, no move made, nothing stored.
  freshSearchState();
  Position start = rootOf(START_FEN);
  EXPECT_EQ(qsearch(start, -3001, -3000, 0, 2, pv), evaluate(start));
  EXPECT_EQ(nodeCount, 0u);
  EXPECT_EQ(ttProbe(tt, start.key), nullptr);
}

TEST(Quiescence, DeltaPrunedCapturesCountAsNodesAndTheBoundIsStored) {
  freshSearchState();
  // Two undefended black pawns en prise to the e4 pawn; with alpha far above the static score
  // neither capture can matter: both are skipped unmade and counted.
  Position pos = rootOf("4k3/8/8/3p1p2/4P3/8/8/4K3 w - - 0 1");
  const int eval = evaluate(pos);
  Move pv[PV_LENGTH];
  EXPECT_EQ(qsearch(pos, 3000, 3001, -2, 4, pv), eval);
  EXPECT_EQ(nodeCount, 2u);
  // A zero-window quiescence node below the first ply stores an upper bound at depth -2.
  const TransEntry* e = ttProbe(tt, pos.key);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 1);
  EXPECT_EQ(e->depth, -2);
  EXPECT_EQ(e->score, eval);
  EXPECT_EQ(e->move, 0);
}

TEST(Quiescence, InCheckFarBelowTheFirstPlyEveryEvasionIsSearched) {
  // At qdepth -30 a position in check is still searched; its children, not in check, answer
  // with their static score at once. So the result is the best negated child evaluation.
  freshSearchState();
  Position pos = rootOf("4k3/8/8/8/8/8/3q4/R3K3 w - - 0 1");  // Kxd2 or a king move
  ASSERT_EQ(pos.incheck, 1);
  int expected = -INFINITE;
  Move moves[256];
  const int n = genAllMoves(pos, moves);
  for (int i = 0; i < n; ++i) {
    Position child;
    if (!make(pos, child, moves[i] & 0xffff) || kingInCheck(child, WHITE)) continue;
    ASSERT_EQ(kingInCheck(child, BLACK), 0);
    expected = std::max(expected, -evaluate(child));
  }
  Move pv[PV_LENGTH];
  EXPECT_EQ(qsearch(pos, -INFINITE, INFINITE, -30, 7, pv), expected);
  EXPECT_NE(pv[0], 0);
}

TEST(ZeroWindow, TableCutOffsFollowTheBoundType) {
  // A position in check, so that only the table can end the node without making a move.
  const char* fen = "rnbqkbnr/ppppp1pp/8/5p1Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2";
  const struct {
    int type, entryDepth, beta;
    bool cuts;
  } cases[] = {
      {3, 4, 40, true},  {3, 4, 60, true},   // exact: always
      {2, 4, 50, true},  {2, 4, 60, false},  // lower bound 50: only when beta <= 50
      {1, 4, 60, true},  {1, 4, 50, false},  // upper bound 50: only when beta > 50
      {3, 3, 40, false},                     // too shallow for depth 4
  };
  for (const auto& c : cases) {
    freshSearchState();
    Position pos = rootOf(fen);
    ttStore(tt, pos.key, c.entryDepth, 50, c.type, 0);
    Move pv[PV_LENGTH];
    const int v = search(pos, c.beta, 4, 0, pv, 0);
    EXPECT_EQ(nodeCount == 0, c.cuts) << "type " << c.type << " beta " << c.beta;
    if (c.cuts) {
      EXPECT_EQ(v, 50);
    }
  }
}

TEST(ZeroWindow, MateStalemateAndFutileNodes) {
  const struct {
    const char* fen;
    int beta, depth, ply;
    bool expectEval;  // the answer is the static score (a futile node declares nothing)
    int expected;
  } cases[] = {
      // Checkmated at ply 3.
      {"rnbqkbnr/ppppp2p/5p2/6pQ/3PP3/8/PPP2PPP/RNB1KBNR b KQkq - 1 3", 0, 6, 3, false, matedIn(3)},
      // Stalemate, searched at full width (deeper than the futility depths)...
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 6, 3, false, 0},
      // ...and in a futile shallow node, where only captures and checks are tried and the
      // node starts from its static score: no stalemate is declared there.
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 2, 3, true, 0},
  };
  for (const auto& c : cases) {
    freshSearchState();
    Position pos = rootOf(c.fen);
    Move pv[PV_LENGTH];
    const int expected = c.expectEval ? evaluate(pos) : c.expected;
    EXPECT_EQ(search(pos, c.beta, c.depth, c.ply, pv, 0), expected) << c.fen << " depth " << c.depth;
  }
}

TEST(ZeroWindow, FindsMateAndStoresALowerBoundWithTheMove) {
  freshSearchState();
  Position pos = rootOf("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  Move pv[PV_LENGTH];
  EXPECT_EQ(search(pos, 1000, 4, 0, pv, 0), MATE - 1);
  EXPECT_EQ(pv[0], makeMove(0, 56));
  const TransEntry* e = ttProbe(tt, pos.key);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, 2);
  EXPECT_EQ(e->depth, 4);
  EXPECT_EQ(e->move, makeMove(0, 56));
  EXPECT_EQ(e->score, MATE - 1);  // ply 0: stored as it is
  // The excluded move is skipped and the table is left alone.
  EXPECT_LT(search(pos, 1000, 4, 0, pv, makeMove(0, 56)), 1000);
}

TEST(Root, FirstIterationListsLegalMovesAndFindsTheEasyMove) {
  const struct {
    const char* fen;
    int legalMoves;
    bool easy;
  } cases[] = {
      {START_FEN, 20, false},
      // Only one legal move (the king must leave the rook's check): an easy move.
      {"7k/8/8/8/8/8/R7/K6r w - - 0 1", 1, true},
      // Taking the undefended queen is far ahead of everything else.
      {"4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1", 0, true},
  };
  for (const auto& c : cases) {
    freshSearchState();
    Position root = rootOf(c.fen);
    Move pv[PV_LENGTH];
    searchRoot(root, 3, -INFINITE, INFINITE, pv);
    if (c.legalMoves) {
      EXPECT_EQ(rootMoveCount(), c.legalMoves) << c.fen;
    }
    EXPECT_GE(bestChanges, 1);
    EXPECT_EQ(rootMoveAt(0), pv[0]) << c.fen;
    EXPECT_EQ(easyMove != 0, c.easy) << c.fen;
    if (c.easy) {
      EXPECT_EQ(easyMove, pv[0]) << c.fen;
    }
  }
}

TEST(Root, MatedAndStalematedRootsHaveNoMoves) {
  const struct {
    const char* fen;
    int score;
  } cases[] = {
      {"rnbqkbnr/ppppp2p/5p2/6pQ/3PP3/8/PPP2PPP/RNB1KBNR b KQkq - 1 3", -MATE},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
  };
  for (const auto& c : cases) {
    freshSearchState();
    Position root = rootOf(c.fen);
    Move pv[PV_LENGTH];
    for (int depth : {3, 5}) {
      EXPECT_EQ(searchRoot(root, depth, -INFINITE, INFINITE, pv), c.score) << c.fen;
      EXPECT_EQ(pv[0], 0);
      EXPECT_EQ(rootMoveCount(), 0);
      EXPECT_EQ(easyMove, 0);
    }
  }
}

namespace {

// Texts of the legal moves of pos.
std::set<std::string> legalTexts(const Position& pos) {
  std::set<std::string> out;
  Move moves[256];
  const int n = genAllMoves(pos, moves);
  for (int i = 0; i < n; ++i) {
    Position child;
    const Move m = moves[i] & 0xffff;
    if (!make(pos, child, m) || kingInCheck(child, sideToMove(pos))) continue;
    char t[8];
    moveToText(m, t);
    out.insert(t);
  }
  return out;
}

// Runs iterate with standard output caught; returns what it printed.
std::string iterateCaught(Position& root, int depthLimit, double budget) {
  std::fflush(stdout);
  const int saved = dup(1);
  std::FILE* sink = std::tmpfile();
  dup2(fileno(sink), 1);
  iterate(root, depthLimit, budget);
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string out;
  std::rewind(sink);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, sink)) > 0) out.append(buf, n);
  std::fclose(sink);
  return out;
}

}  // namespace

TEST(Iterate, AnInterruptedSearchAnswersLegalMovesOnly) {
  // Searches are stopped ("stop" read by the periodic check, forced to come at the k-th node
  // entry) at one place after another, the table and history carried from search to search
  // as in a game. Whatever was interrupted (the first iteration, a root move after a new best
  // was reported), "bestmove" names a legal move and the ponder move is a legal reply to it.
  const char* fens[] = {
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
  };
  int interrupted = 0;
  for (const char* fen : fens) {
    freshSearchState();
    firstSearch = 0;  // the table is the one freshSearchState prepared
    Position root = rootOf(fen);
    const std::set<std::string> legal = legalTexts(root);
    tickCount = 1;  // no periodic check during the measuring run
    iterateCaught(root, 7, 1e6);
    const std::uint32_t ticks = std::min(tickCount - 1, 65000u);  // k below 65536
    for (std::uint32_t k = 1; k < ticks; k += 1 + ticks / 150) {
      root = rootOf(fen);
      sendInput("stop\n");
      tickCount = 0x10000u - k;  // the k-th node entry from now does the periodic check
      const std::string out = iterateCaught(root, 7, 1e6);
      if (!abortSearch) {
        // The search ended first (the table made it shorter): take the unread "stop" back.
        tickCount = 0xffffu;
        iterateCaught(root, 1, 1e6);
      } else {
        ++interrupted;
      }
      const size_t at = out.rfind("bestmove ");
      ASSERT_NE(at, std::string::npos) << out;
      std::istringstream words(out.substr(at));
      std::string word, best, ponderWord, ponder;
      words >> word >> best >> ponderWord >> ponder;
      ASSERT_EQ(legal.count(best), 1u) << fen << " k " << k << ": " << out.substr(at);
      if (ponderWord == "ponder") {
        Position after;
        ASSERT_TRUE(textToMove(root, after, best.c_str()));
        EXPECT_EQ(legalTexts(after).count(ponder), 1u) << fen << " k " << k << ": " << out.substr(at);
      }
    }
  }
  EXPECT_GT(interrupted, 0);
}

TEST(Iterate, SearchStoppedBeforeItsFirstIterationAnswersALegalMove) {
  // With no time at all the first periodic check (forced here to come at the root's entry)
  // ends the search before iteration 1 has finished. The answer must be a move of this
  // position, not the one left over from an earlier search.
  freshSearchState();
  Position root = rootOf("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
  std::strcpy(bestMoveText, "e1g1");
  tickCount = 0xffff;
  const std::uint64_t nodesBefore = nodeCount;
  iterateCaught(root, 5, 0.0);
  EXPECT_EQ(abortSearch, 1);
  EXPECT_EQ(nodeCount, nodesBefore);
  // Black's first legal move in generator order: the king's move to the lowest square.
  EXPECT_STREQ(bestMoveText, "e8d7");
}
