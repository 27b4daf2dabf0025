// varn-tool selfplay: games between two engine programs under a real clock.
//
// Every move an engine answers is checked against the engine library's own legal moves
// (genAllMoves, make, kingInCheck); the games end by mate, stalemate, threefold repetition,
// the fifty-move rule, bare kings or a length limit, and a game is lost by an illegal move,
// a crash or running out of time. The summary counts all of it; the exit status is 1 when
// any game ended by a fault (illegal move, crash, time). For each engine it also names the
// least time it had left after a move and its longest move, the margins a loss on time
// would have eaten first.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "driver/driver.h"
#include "movegen/movegen.h"
#include "tools/varn-tool/engine_pipe.h"
#include "tools/varn-tool/tool.h"

namespace {

// Short openings so that the games differ; each is played with both colour assignments.
const char* const OPENINGS[] = {
    "",
    "e2e4 e7e5 g1f3 b8c6",
    "d2d4 d7d5 c2c4 e7e6",
    "e2e4 c7c5 g1f3 d7d6",
    "d2d4 g8f6 c2c4 g7g6",
    "c2c4 e7e5 b1c3 g8f6",
    "e2e4 e7e6 d2d4 d7d5",
    "g1f3 d7d5 g2g3 c7c5",
};

struct Options {
  int games = 2;
  int timeMs = 2000;
  int incMs = 50;
  int maxPlies = 400;
  bool verbose = false;
  std::string engines[2];
};

enum class Ending { Mate, Stalemate, Repetition, FiftyMoves, BareKings, Length, Illegal, Crash, Time };

const char* endingName(Ending e) {
  switch (e) {
    case Ending::Mate: return "mate";
    case Ending::Stalemate: return "stalemate";
    case Ending::Repetition: return "repetition";
    case Ending::FiftyMoves: return "fifty moves";
    case Ending::BareKings: return "insufficient material";
    case Ending::Length: return "length limit";
    case Ending::Illegal: return "illegal move";
    case Ending::Crash: return "crash or no answer";
    case Ending::Time: return "loss on time";
  }
  return "?";
}

struct GameResult {
  Ending ending;
  int winner;  // engine index 0 or 1, or -1 for a draw
  int plies;
};

// Per engine, over all games: the least clock left after a move (before the increment is
// added) and the longest time from "go" written to "bestmove" read, in seconds.
struct ClockMargins {
  double lowestLeft = 1e9;
  double longestMove = 0;
};
ClockMargins margins[2];

// The game so far: records linked by prev, as the engine's own game history.
constexpr int MAX_RECORDS = 1100;
Position line[MAX_RECORDS];

// Makes the legal move whose text is `text` from line[ply] into line[ply + 1].
bool playLegal(int ply, const std::string& text) {
  Move moves[256];
  const int n = genAllMoves(line[ply], moves);
  for (int i = 0; i < n; ++i) {
    const Move m = moves[i] & 0xffff;
    char mt[8];
    moveToText(m, mt);
    if (text != mt) continue;
    Position& next = line[ply + 1];
    if (!make(line[ply], next, m)) return false;
    if (kingInCheck(next, sideToMove(line[ply]))) return false;
    next.incheck = kingInCheck(next, sideToMove(next));
    return true;
  }
  return false;
}

bool hasLegalMove(const Position& pos) {
  Move moves[256];
  const int n = genAllMoves(pos, moves);
  for (int i = 0; i < n; ++i) {
    Position child;
    if (make(pos, child, moves[i] & 0xffff) && !kingInCheck(child, sideToMove(pos))) return true;
  }
  return false;
}

bool bareKings(const Position& pos) {
  for (int c = 0; c < 2; ++c)
    if (pos.pieces[c][PAWN] | pos.pieces[c][ROOK] | pos.pieces[c][QUEEN]) return false;
  const int minors = popCount(pos.pieces[0][KNIGHT] | pos.pieces[0][BISHOP] | pos.pieces[1][KNIGHT] |
                              pos.pieces[1][BISHOP]);
  return minors <= 1;
}

bool startEngine(EnginePipe& e, const std::string& program) {
  std::string reply;
  return e.start(program) && e.send("uci") && e.waitFor("uciok", reply, 10) && e.send("ucinewgame") &&
         e.send("isready") && e.waitFor("readyok", reply, 10);
}

// One game; white is engine `whiteEngine`.
GameResult playGame(const Options& o, const char* opening, int whiteEngine) {
  EnginePipe engine[2];
  for (int k = 0; k < 2; ++k)
    if (!startEngine(engine[k], o.engines[k])) return {Ending::Crash, 1 - k, 0};

  readFen(line[0], START_FEN);
  std::string moves;
  int ply = 0;
  int quietPlies = 0;  // since the last capture or pawn move
  {
    char buf[256];
    std::strncpy(buf, opening, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    for (char* t = std::strtok(buf, " "); t; t = std::strtok(nullptr, " ")) {
      if (!playLegal(ply, t)) {
        std::fprintf(stderr, "selfplay: opening move %s is not legal\n", t);
        std::exit(2);
      }
      moves += std::string(" ") + t;
      ++ply;
    }
  }

  double clock[2] = {o.timeMs / 1000.0, o.timeMs / 1000.0};  // by colour
  for (;;) {
    const Position& pos = line[ply];
    const int colour = sideToMove(pos);
    const int mover = colour == WHITE ? whiteEngine : 1 - whiteEngine;

    // Adjudication of the position reached.
    if (!hasLegalMove(pos)) {
      if (pos.incheck) return {Ending::Mate, 1 - mover, ply};
      return {Ending::Stalemate, -1, ply};
    }
    int seen = 0;
    for (int k = ply; k >= 0 && k >= ply - quietPlies; k -= 2)
      if (line[k].key == pos.key) ++seen;
    if (seen >= 3) return {Ending::Repetition, -1, ply};
    if (quietPlies >= 100) return {Ending::FiftyMoves, -1, ply};
    if (bareKings(pos)) return {Ending::BareKings, -1, ply};
    if (ply >= o.maxPlies || ply + 1 >= MAX_RECORDS) return {Ending::Length, -1, ply};

    // Ask the engine to move.
    char go[160];
    std::snprintf(go, sizeof go, "go wtime %d btime %d winc %d binc %d", int(clock[WHITE] * 1000),
                  int(clock[BLACK] * 1000), o.incMs, o.incMs);
    EnginePipe& e = engine[mover];
    e.send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
    const double t0 = EnginePipe::now();
    e.send(go);
    std::string reply;
    if (!e.waitFor("bestmove ", reply, clock[colour] + 5.0)) return {Ending::Crash, 1 - mover, ply};
    const double used = EnginePipe::now() - t0;
    margins[mover].lowestLeft = std::min(margins[mover].lowestLeft, clock[colour] - used);
    margins[mover].longestMove = std::max(margins[mover].longestMove, used);
    if (used > clock[colour]) {
      std::fprintf(stderr, "selfplay: %s used %.3f s with %.3f s on its clock\n", o.engines[mover].c_str(), used,
                   clock[colour]);
      return {Ending::Time, 1 - mover, ply};
    }
    clock[colour] -= used;
    clock[colour] += o.incMs / 1000.0;

    std::string text = reply.substr(9);
    text = text.substr(0, text.find(' '));
    if (text.size() < 4 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' ||
        text[2] < 'a' || text[2] > 'h' || text[3] < '1' || text[3] > '8' || !playLegal(ply, text)) {
      std::fprintf(stderr, "selfplay: %s played the illegal move \"%s\" after%s\n", o.engines[mover].c_str(),
                   text.c_str(), moves.empty() ? " the start" : moves.c_str());
      return {Ending::Illegal, 1 - mover, ply};
    }
    const bool pawnOrCapture = line[ply + 1].movedPiece == PAWN || line[ply + 1].capturedPiece != 0;
    if (o.verbose) std::printf("%s ", text.c_str());
    quietPlies = pawnOrCapture ? 0 : quietPlies + 1;
    moves += " " + text;
    ++ply;
  }
}

int selfplayUsage() {
  std::fprintf(stderr,
               "usage: varn-tool selfplay [-games N] [-time MS] [-inc MS] [-plies N] [-v] [ENGINE1 ENGINE2]\n"
               "  plays N games (default 2) between the two programs (default: varn64 and varn32 beside\n"
               "  varn-tool), colours alternating, each side with MS milliseconds (default 2000) plus\n"
               "  an increment (default 50) per move; games longer than the ply limit (400) are drawn\n");
  return 2;
}

}  // namespace

int toolSelfplay(int argc, char** argv) {
  Options o;
  std::vector<std::string> programs;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](int& out) {
      if (i + 1 >= argc) return false;
      out = std::atoi(argv[++i]);
      return true;
    };
    if (a == "-games") {
      if (!number(o.games) || o.games < 1) return selfplayUsage();
    } else if (a == "-time") {
      if (!number(o.timeMs) || o.timeMs < 1) return selfplayUsage();
    } else if (a == "-inc") {
      if (!number(o.incMs) || o.incMs < 0) return selfplayUsage();
    } else if (a == "-plies") {
      if (!number(o.maxPlies) || o.maxPlies < 1) return selfplayUsage();
    } else if (a == "-v") {
      o.verbose = true;
    } else if (a[0] == '-') {
      return selfplayUsage();
    } else {
      programs.push_back(a);
    }
  }
  if (programs.empty()) programs = {besideTool("varn64"), besideTool("varn32")};
  if (programs.size() != 2) return selfplayUsage();
  o.engines[0] = programs[0];
  o.engines[1] = programs[1];

  int wins[2] = {0, 0}, draws = 0, faults = 0;
  const int openingCount = int(sizeof OPENINGS / sizeof OPENINGS[0]);
  for (int g = 0; g < o.games; ++g) {
    const char* opening = OPENINGS[(g / 2) % openingCount];
    const int white = g % 2;
    if (o.verbose) std::printf("game %d: %s\n", g + 1, opening);
    const GameResult r = playGame(o, opening, white);
    if (o.verbose) std::printf("\n");
    if (r.winner < 0)
      ++draws;
    else
      ++wins[r.winner];
    if (r.ending == Ending::Illegal || r.ending == Ending::Crash || r.ending == Ending::Time) ++faults;
    std::printf("game %d: white %s, %s after %d plies, %s\n", g + 1, o.engines[white].c_str(),
                endingName(r.ending), r.plies,
                r.winner < 0 ? "draw" : (o.engines[r.winner] + " wins").c_str());
    std::fflush(stdout);
  }
  std::printf("selfplay: %d games, %s %d wins, %s %d wins, %d draws, %d faults\n", o.games,
              o.engines[0].c_str(), wins[0], o.engines[1].c_str(), wins[1], draws, faults);
  for (int k = 0; k < 2; ++k)
    if (margins[k].longestMove > 0)
      std::printf("selfplay: %s lowest clock left %.3f s, longest move %.3f s\n", o.engines[k].c_str(),
                  margins[k].lowestLeft, margins[k].longestMove);
  return faults ? 1 : 0;
}
