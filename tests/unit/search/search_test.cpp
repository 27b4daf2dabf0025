// The search's own rules: score texts and table conversions, the repetition walk, the
// passed-pawn targets, and the behaviour of the quiescence, zero-window and root searches on
// small positions whose answers are known.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
    int stage = FIRST_ITERATION_DONE;  // how far the search's first iteration has got
    bool lastMomentPassed = false;     // nine tenths of the clock gone
  } cases[] = {
      {false, true, false, 0x30000, true, true},
      {true, true, false, 0x30000, false, false},   // no deadline while pondering
      {false, false, true, 0x30000, true, true},    // "stop" read at the poll
      {true, false, true, 0x30000, false, true},    // pondering: the node goes on, the flag unwinds
      {false, true, false, 0x30400, true, true},    // the clock is read every 1024 entries...
      {false, false, true, 0x30400, false, false},  // ...the input only every 65536
      {false, true, false, 0x30401, false, false},  // nothing between the marks
      // The first iteration: no deadline before a root move has its score...
      {false, true, false, 0x30400, false, false, FIRST_ITERATION_RUNNING},
      // ...but "stop", and the last moment of the clock...
      {false, false, true, 0x30000, true, true, FIRST_ITERATION_RUNNING},
      {false, false, false, 0x30400, true, true, FIRST_ITERATION_RUNNING, true},
      // ...and, once one has, the hard deadline too; never while pondering.
      {false, true, false, 0x30400, true, true, ROOT_MOVE_SCORED},
      {true, true, false, 0x30400, false, false, ROOT_MOVE_SCORED, true},
  };
  for (const auto& c : cases) {
    abortSearch = 0;
    firstIterationStage = c.stage;
    ponderMode = c.ponder;
    hardDeadline = clockNow() + (c.deadlinePassed ? -1.0 : 1000.0);
    firstIterationHardDeadline = hardDeadline;
    lastMomentAt = monotonicNow() + (c.lastMomentPassed ? -1.0 : 1000.0);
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
  lastMomentAt = 1e300;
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

// The walk by the records' reversible runs against the walk that looks at every record on the
// way (a record without a last move, or none at all, ends it), over random games with null
// moves between the moves: the runs must end where the captures, pawn moves, null moves and
// FEN records end them, and the answers must agree. Sparse boards repeat often.
TEST(Repetition, RunsAgreeWithTheRecordByRecordWalkOverRandomGames) {
  auto walk = [](const Position& child) {
    const Position* p = child.prev;
    for (int visit = 0; visit < 40; visit += 2) {
      if (p == nullptr || p->last == 0) return false;
      p = p->prev;
      if (p == nullptr || p->last == 0) return false;
      if (p->key == child.key) return true;
      p = p->prev;
    }
    return false;
  };
  const char* fens[] = {
      START_FEN,
      "4k3/2n5/8/3p4/8/4P3/5N2/4K3 w - -",
      "r3k3/8/8/8/8/8/8/R3K2N b - -",
      "4k3/8/8/8/3pP3/8/8/4K1N1 b - e3",  // the FEN's double step as the record's last move
      "4k3/3n4/8/8/8/8/3N4/4K3 w - -",
  };
  std::mt19937 rng(17);
  int repetitions = 0, compared = 0;
  for (const char* fen : fens) {
    for (int game = 0; game < 40; game++) {
      static Position line[161];
      readFen(line[0], fen);
      for (int i = 0; i < 160; i++) {
        Move moves[256];
        int n = 0;
        for (int k = genAllMoves(line[i], moves), j = 0; j < k; j++) {
          Position c;
          if (make(line[i], c, moves[j]) && !kingInCheck(c, sideToMove(line[i]))) moves[n++] = moves[j];
        }
        if (n == 0) break;
        const bool null = !line[i].incheck && rng() % 8 == 0;
        make(line[i], line[i + 1], null ? 0 : moves[rng() % n]);
        line[i + 1].incheck = kingInCheck(line[i + 1], sideToMove(line[i + 1]));
        if (null) continue;  // the searches test children made by a move
        const bool want = walk(line[i + 1]);
        ASSERT_EQ(isRepetition(line[i + 1]), want) << fen << " game " << game << " ply " << i;
        repetitions += want;
        ++compared;
      }
    }
  }
  EXPECT_GT(repetitions, 100) << compared << " children compared";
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
  // A "stop" read at the first periodic check (forced here to come at the root's entry)
  // ends the search before iteration 1 has finished. The answer must be a move of this
  // position, not the one left over from an earlier search.
  freshSearchState();
  Position root = rootOf("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
  std::strcpy(bestMoveText, "e1g1");
  sendInput("stop\n");
  tickCount = 0xffff;
  const std::uint64_t nodesBefore = nodeCount;
  iterateCaught(root, 5, 0.0);
  EXPECT_EQ(abortSearch, 1);
  EXPECT_EQ(nodeCount, nodesBefore);
  // Black's first legal move in generator order: the king's move to the lowest square.
  EXPECT_STREQ(bestMoveText, "e8d7");
}

TEST(Iterate, NoBudgetStillSearchesTheFirstIteration) {
  // A budget of 0 with both deadlines passed: those deadlines count only from the end of the
  // first iteration, and inside it the hard deadline counts from a budget of at least 5 ms,
  // so that iteration is searched and reported, and the search ends by the first clock look
  // after it (at most 1024 node entries later; the time rules may end it between iterations
  // first). With the clock itself gone
  // the answer is the first legal move, unsearched.
  freshSearchState();
  Position root = rootOf("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
  tickCount = 0x3ff;  // a clock look at the root's entry
  answerDeadline = monotonicNow() - 1;
  std::string out = iterateCaught(root, 99, 0.0);
  EXPECT_NE(out.find("info depth 1 "), std::string::npos) << out;
  EXPECT_LE(nodeCount, 2048u) << out;

  const char* mateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
  root = rootOf(mateInOne);
  clockGoneAt = monotonicNow() - 1;
  out = iterateCaught(root, 5, 0.0);
  EXPECT_EQ(out.find("info depth"), std::string::npos) << out;
  EXPECT_NE(out.find("bestmove a1a2"), std::string::npos) << out;
  answerDeadline = clockGoneAt = 1e300;
}

// ---------------------------------------------------------------------------------------
// Killers and history after a cut-off. The fixture: the back-rank mate Ra8 is white's only
// move that reaches beta 1000, and at depth 6 every quiet move without interest before it
// is skipped by futility (eval + 231 < 1000) but still counts as tried. In the staged order
// the killers come first, then the rook's file moves a2 ... a7 and the mate on a8.

namespace {

constexpr Move A1A8 = makeMove(0, 56), G1H1 = makeMove(6, 7), G1F1 = makeMove(6, 5);

struct Counter {
  int type, square;
  bool good;
  std::uint64_t value;
};

// Every history counter of white and black, piece types 1 to 6, is 1 except those listed.
void expectHistory(const std::vector<Counter>& changed, const char* what) {
  for (int c = 0; c < 2; ++c)
    for (int t = PAWN; t <= KING; ++t)
      for (int sq = 0; sq < 64; ++sq)
        for (bool good : {false, true}) {
          std::uint64_t expected = 1;
          for (const Counter& k : changed)
            if (c == WHITE && k.type == t && k.square == sq && k.good == good) expected = k.value;
          const std::uint64_t actual = good ? historyGood[c][t][sq] : historyBad[c][t][sq];
          EXPECT_EQ(actual, expected) << what << ": colour " << c << " type " << t << " square " << sq
                                      << (good ? " good" : " bad");
        }
}

// The counters the fixture's cut-off raises: the mate as good, and as bad the killers tried
// before it and, unless a killer was the mate, the rook's file moves a2 ... a7.
std::vector<Counter> raisedByTheMate(Move k1, Move k2, std::uint64_t mateValue, std::uint64_t badValue) {
  std::vector<Counter> out = {{ROOK, 56, true, mateValue}};
  for (Move k : {k1, k2}) {
    if (k == A1A8) return out;
    if (k != 0) out.push_back({KING, moveTo(k), false, badValue});
  }
  for (int sq = 8; sq <= 48; sq += 8) out.push_back({ROOK, sq, false, badValue});
  return out;
}

}  // namespace

TEST(KillersAndHistory, QuietCutOffUpdatesTheKillersInOrderAndCountsEveryTriedQuietMove) {
  const struct {
    const char* what;
    Move k1, k2;  // this ply's killers before the search, and after it
    Move k1After, k2After;
  } cases[] = {
      {"no killers", 0, 0, A1A8, 0},
      {"a new killer pushes the old one to slot 2", G1H1, G1F1, A1A8, G1H1},
      {"the first killer again: both slots stay", A1A8, G1H1, A1A8, G1H1},
      {"the second killer moves to slot 1", G1F1, A1A8, A1A8, G1F1},
  };
  for (const auto& c : cases) {
    freshSearchState();
    const int ply = 3;
    killer1[ply] = c.k1;
    killer2[ply] = c.k2;
    Position pos = rootOf("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    Move pv[PV_LENGTH];
    EXPECT_EQ(search(pos, 1000, 6, ply, pv, 0), MATE - (ply + 1)) << c.what;
    EXPECT_EQ(killer1[ply], c.k1After) << c.what;
    EXPECT_EQ(killer2[ply], c.k2After) << c.what;
    expectHistory(raisedByTheMate(c.k1, c.k2, 2, 2), c.what);
  }
}

TEST(KillersAndHistory, HistoryAgesOnceACounterPasses20000) {
  // The same fixture without killers. A large good share puts a rook move first among the
  // quiet moves: a8 alone, or a2 before the others.
  std::vector<Counter> third = {{ROOK, 8, true, 19999}, {ROOK, 8, false, 20000}, {ROOK, 56, true, 2}};
  for (int sq = 16; sq <= 48; sq += 8) third.push_back({ROOK, sq, false, 2});
  const struct {
    const char* what;
    std::vector<Counter> before, after;
  } cases[] = {
      {"good counter reaching 20000", {{ROOK, 56, true, 19999}}, {{ROOK, 56, true, 20000}}},
      {"good counter passing 20000: halved", {{ROOK, 56, true, 20000}}, {{ROOK, 56, true, 10000}}},
      {"bad counter reaching 20000", {{ROOK, 8, true, 19999}, {ROOK, 8, false, 19999}}, third},
      // Halved after the update: a2 to 10000, the counters raised to 2 back to 1.
      {"bad counter passing 20000: halved", {{ROOK, 8, true, 20000}, {ROOK, 8, false, 20000}},
       {{ROOK, 8, true, 10000}, {ROOK, 8, false, 10000}}},
  };
  for (const auto& c : cases) {
    freshSearchState();
    for (const Counter& k : c.before) (k.good ? historyGood : historyBad)[WHITE][k.type][k.square] = k.value;
    Position pos = rootOf("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    Move pv[PV_LENGTH];
    EXPECT_EQ(search(pos, 1000, 6, 0, pv, 0), MATE - 1) << c.what;
    expectHistory(c.after, c.what);
  }
}

TEST(KillersAndHistory, CutOffsInCheckAndByCapturesLeaveTheOrdinaryKillersAndTheHistory) {
  const struct {
    const char* fen;
    int beta;
    Move cut;
    bool inCheck;
  } cases[] = {
      // In check from the rook on a1, Kh2 is the only move: it goes to the check killers.
      {"6k1/8/8/8/8/8/6P1/r6K w - - 0 1", -1000, makeMove(7, 15), true},
      // Taking the queen comes first and reaches beta: a tactical cut-off changes no killer.
      {"6k1/8/8/q7/8/8/8/R5K1 w - - 0 1", 0, makeMove(0, 32), false},
  };
  // Killers that are no moves of these positions, so the generator skips them.
  constexpr Move K1 = makeMove(20, 36), K2 = makeMove(21, 37), C1 = makeMove(22, 38), C2 = makeMove(23, 39);
  for (const auto& c : cases) {
    freshSearchState();
    const int ply = 2;
    killer1[ply] = K1, killer2[ply] = K2, checkKiller1[ply] = C1, checkKiller2[ply] = C2;
    Position pos = rootOf(c.fen);
    ASSERT_EQ(pos.incheck, c.inCheck ? 1 : 0) << c.fen;
    Move pv[PV_LENGTH];
    EXPECT_GE(search(pos, c.beta, 6, ply, pv, 0), c.beta) << c.fen;
    EXPECT_EQ(pv[0], c.cut) << c.fen;
    EXPECT_EQ(killer1[ply], K1) << c.fen;
    EXPECT_EQ(killer2[ply], K2) << c.fen;
    EXPECT_EQ(checkKiller1[ply], c.inCheck ? c.cut : C1) << c.fen;
    EXPECT_EQ(checkKiller2[ply], c.inCheck ? C1 : C2) << c.fen;
    expectHistory({}, c.fen);
  }
}

// ---------------------------------------------------------------------------------------
// Extensions, seen through the depth each child stores in the table: a child searched at
// depth d >= 2 stores its own entry at depth d.

namespace {

// The table entry of the position after move text from pos, or null.
const TransEntry* childEntry(const Position& pos, const char* text) {
  Position child;
  if (!textToMove(pos, child, text)) return nullptr;
  return ttProbe(tt, child.key);
}

}  // namespace

TEST(Extensions, RootExtendsChecksByAPlyAndPawnsByTheirRankAndFreedom) {
  // Iteration 1 searches each root move at depth 1 plus its extension; at depth 1 the
  // child is a quiescence node with the full window, which stores nothing.
  const struct {
    const char* fen;
    const char* move;
    int extension;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 2},  // a rook's check
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", 0},
      {"k7/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", 2},     // seventh rank, beyond any pawn
      {"k7/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4e5", 1},     // a square no pawn guards
      {"k7/3p4/8/8/4P3/8/8/4K3 w - - 0 1", "e4e5", 0},   // d7 guards e6 and e5
      {"8/3p1k2/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6", 2},  // a pawn's check
  };
  for (const auto& c : cases) {
    freshSearchState();
    Position root = rootOf(c.fen);
    Move pv[PV_LENGTH];
    searchRoot(root, 3, -INFINITE, INFINITE, pv);
    const TransEntry* e = childEntry(root, c.move);
    if (c.extension == 0) {
      EXPECT_EQ(e, nullptr) << c.fen << " " << c.move;
    } else {
      ASSERT_NE(e, nullptr) << c.fen << " " << c.move;
      EXPECT_EQ(e->depth, 1 + c.extension) << c.fen << " " << c.move;
    }
  }
}

TEST(Extensions, SearchAndPrincipalVariationNodes) {
  // The move under test is the node's table move, so it is searched first, unreduced, at
  // depth 8 - 2 + extension. No rook, bishop or queen in the zero-window cases: no null move.
  const struct {
    const char* fen;
    const char* move;
    int zeroWindow, principal;  // the extension in each kind of node (-1: not tested)
  } cases[] = {
      {"k7/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", 1, 1},   // to the seventh rank
      {"3k4/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", 2, 2},  // ...with check
      {"k7/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4e5", 0, 0},   // free, but no extension for that
      {"4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", "d5f6", 1, 1},  // a knight's check
      {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", -1, 1},  // a capture that wins material
      {"4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 0, 0},   // a pawn is no such capture
  };
  for (const auto& c : cases) {
    for (bool principal : {false, true}) {
      const int extension = principal ? c.principal : c.zeroWindow;
      if (extension < 0) continue;
      freshSearchState();
      Position pos = rootOf(c.fen);
      Position child;
      ASSERT_TRUE(textToMove(pos, child, c.move)) << c.move;
      ttStore(tt, pos.key, 0, 0, 1, child.last);
      Move pv[PV_LENGTH];
      if (principal)
        searchPV(pos, -INFINITE, INFINITE, 8, 1, pv);
      else
        search(pos, evaluate(pos) + 1, 8, 1, pv, 0);
      const TransEntry* e = childEntry(pos, c.move);
      ASSERT_NE(e, nullptr) << c.fen << " " << c.move;
      EXPECT_EQ(e->depth, 6 + extension) << c.fen << " " << c.move << (principal ? " principal" : " zero-window");
    }
  }
}

// ---------------------------------------------------------------------------------------
// The static null move: at depth 5 or less a node at or above beta returns beta at once when
// beta (plus 16 from depth 4 on) stays at or below eval less 20 per pawn the side to move
// stands to lose (the hanging-piece measure). The knight on b6 attacks the undefended pawn
// on a4.
TEST(ZeroWindow, StaticNullMoveMargins) {
  const char* fen = "4k3/8/1n6/8/P7/8/8/4K2R w - - 0 1";
  freshSearchState();
  Position probe = rootOf(fen);
  const int threat = hangingThreat(probe);
  ASSERT_GT(threat, 0);
  const int bound = evaluate(probe) - 20 * threat;
  const struct {
    int depth, beta;
    bool returns;
  } cases[] = {
      {5, bound - 16, true},  {5, bound - 15, false}, {4, bound - 16, true},
      {4, bound - 8, false},  {3, bound, true},       {3, bound + 1, false},
      {2, bound, true},
  };
  for (const auto& c : cases) {
    freshSearchState();
    Position pos = rootOf(fen);
    Move pv[PV_LENGTH];
    const int v = search(pos, c.beta, c.depth, 1, pv, 0);
    EXPECT_EQ(nodeCount == 0, c.returns) << "depth " << c.depth << " beta " << c.beta;
    if (c.returns) {
      EXPECT_EQ(v, c.beta) << "depth " << c.depth;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Internal iterative deepening and the singular-move test, seen through the table entries of
// children that only those shallower searches visit.

TEST(PrincipalVariation, InternalDeepeningSearchesFourHalfPliesShallower) {
  // Without a table move a node above depth 9 first searches itself at depth - 4. Here that
  // search tries exd5 first and finds the mate Ra8 later; the node then starts with the mate,
  // cuts off at once and leaves exd5's entry as the shallower search stored it.
  const struct {
    int depth, exd5Depth;
  } cases[] = {
      {9, 7},    // no internal deepening: exd5 is the node's own first move
      {10, 4},   // (10 - 4) - 2
      {11, 5},
  };
  for (const auto& c : cases) {
    freshSearchState();
    Position pos = rootOf("6k1/5ppp/8/3p4/4P3/8/8/R5K1 w - - 0 1");
    Move pv[PV_LENGTH];
    EXPECT_GE(searchPV(pos, 0, 1000, c.depth, 2, pv), 1000) << c.depth;
    EXPECT_EQ(pv[0], A1A8);
    const TransEntry* e = childEntry(pos, "e4d5");
    ASSERT_NE(e, nullptr) << c.depth;
    EXPECT_EQ(e->depth, c.exd5Depth) << c.depth;
  }
}

TEST(PrincipalVariation, SingularTestFromDepth10AtDepthLess8) {
  // The table move Nc3 is searched first and cuts off (the window is far below the score),
  // so the other children are visited only by the singular-move test. Knights and pawns
  // only: no null move anywhere. With a table score of 3000 no other move comes near it and
  // Nc3 is extended; with -1000 the test's first move (f3) reaches the margin and stores
  // its entry at the test's depth - 2.
  const struct {
    int depth, ttScore;
    int nc3Depth;     // depth - 2, + 1 when singular
    int othersDepth;  // deepest entry among the other children; -99: none at all
  } cases[] = {
      {9, 3000, 7, -99},   // no test below depth 10
      {10, 3000, 9, -99},  // singular: the test found nothing (captures and checks only)
      {10, -1000, 8, 0},   // the test at depth 2: its children in the quiescence search
      {12, -1000, 10, 2},
  };
  const Move nc3 = makeMove(1, 18);
  for (const auto& c : cases) {
    freshSearchState();
    Position pos = rootOf("6k1/5ppp/8/8/8/8/5PPP/1N4K1 w - - 0 1");
    ttStore(tt, pos.key, 0, c.ttScore, 2, nc3);
    Move pv[PV_LENGTH];
    EXPECT_GE(searchPV(pos, -1001, -1000, c.depth, 2, pv), -1000);
    EXPECT_EQ(pv[0], nc3);
    const TransEntry* e = childEntry(pos, "b1c3");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, c.nc3Depth) << "depth " << c.depth << " table score " << c.ttScore;
    int deepest = -99;
    Move moves[256];
    const int n = genAllMoves(pos, moves);
    for (int i = 0; i < n; ++i) {
      Position child;
      const Move m = moves[i] & 0xffff;
      if (m == nc3 || !make(pos, child, m)) continue;
      if (const TransEntry* x = ttProbe(tt, child.key)) deepest = std::max(deepest, int(x->depth));
    }
    EXPECT_EQ(deepest, c.othersDepth) << "depth " << c.depth << " table score " << c.ttScore;
  }
}

// ---------------------------------------------------------------------------------------
// The reply printed with "bestmove".
TEST(Iterate, PonderReplyFollowsFinishedIterationsAndAnswersOnlyItsMove) {
  constexpr Move M = makeMove(12, 28), N = makeMove(6, 21), R = makeMove(52, 36), S = makeMove(51, 35),
                 T = makeMove(62, 45);
  struct Step {
    bool stopped;  // false: a finished iteration's variation; true: a stopped one's
    Move first, second;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    Move best, reply;  // reply 0: no ponder move
  } cases[] = {
      {"a finished iteration's reply", {{false, M, R}}, M, R},
      {"a later one replaces it", {{false, M, R}, {false, M, S}}, M, S},
      {"a one-move variation keeps the earlier pair", {{false, M, R}, {false, N, 0}}, M, R},
      {"stopped on the finished best move: its reply stays", {{false, M, R}, {true, M, S}}, M, R},
      {"stopped on the same move after a one-move iteration: none", {{false, M, 0}, {true, M, S}}, 0, 0},
      {"stopped on a new best move: that line's reply", {{false, M, R}, {true, N, T}}, N, T},
      {"stopped before a new best: unchanged", {{false, M, R}, {true, 0, 0}}, M, R},
      {"stopped in the first iteration", {{true, M, S}}, M, S},
  };
  for (const auto& c : cases) {
    PonderReply p;
    Move finishedBest = 0;
    for (const Step& s : c.steps) {
      const Move pv[3] = {s.first, s.second, 0};
      if (s.stopped) {
        p.afterStop(pv, finishedBest);
      } else {
        p.afterIteration(pv);
        finishedBest = s.first;
      }
    }
    EXPECT_EQ(p.reply, c.reply) << c.what;
    if (c.reply != 0) {
      EXPECT_EQ(p.best, c.best) << c.what;
    }
  }
}
