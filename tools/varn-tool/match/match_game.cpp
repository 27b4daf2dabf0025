// One game of the match runner: both engines started afresh, the opening played out, then
// move by move under the runner's own clock.
//
// Each move an engine answers is checked against the legal moves of the engine library
// (genAllMoves, make, kingInCheck). Before every move the position reached is adjudicated:
// mate, stalemate, the third occurrence of a position (same side to move, castling rights
// and en-passant square), fifty moves of each side without a capture or pawn move, a
// position where neither side can mate (rules.h), and the length limit. A game is lost by
// an illegal move (or "bestmove 0000" with legal moves on the board), by a crash or by no
// answer, and on time: the time a move takes runs from "go" written to "bestmove" read, and
// a move may overrun the clock by the margin (5 ms by default) before it loses.
//
// The engine library keeps a node counter that make updates, so every call into it from the
// games running at once goes through one lock; the moves are checked in microseconds, the
// engines think outside the lock.
#include <ctime>
#include <mutex>

#include "movegen/movegen.h"
#include "tools/varn-tool/chess/chess.h"
#include "tools/varn-tool/match/engine_pipe.h"
#include "tools/varn-tool/match/match.h"

std::mutex libraryLock;

const char* endingName(Ending e) {
  switch (e) {
    case Ending::Mate: return "mate";
    case Ending::Stalemate: return "stalemate";
    case Ending::Repetition: return "repetition";
    case Ending::FiftyMoves: return "fifty moves";
    case Ending::DeadPosition: return "insufficient material";
    case Ending::Length: return "length limit";
    case Ending::Illegal: return "illegal move";
    case Ending::Crash: return "crash or no answer";
    case Ending::Time: return "loss on time";
    case Ending::Aborted: return "aborted";
  }
  return "?";
}

namespace {

// The draws the rules decide, by Verdict (mate, which has a winner, is written out apart).
const struct {
  Ending ending;
  const char* detail;
} RULED_DRAWS[] = {
    {Ending::Aborted, ""},  // Playing
    {Ending::Mate, ""},
    {Ending::Stalemate, "Draw by stalemate"},
    {Ending::Repetition, "Draw by threefold repetition"},
    {Ending::FiftyMoves, "Draw by the fifty-move rule"},
    {Ending::DeadPosition, "Draw: neither side can mate"},
};
static_assert(sizeof RULED_DRAWS / sizeof RULED_DRAWS[0] == int(Verdict::DeadPosition) + 1);

constexpr double START_TIMEOUT = 10.0;   // seconds for "uciok" and "readyok"
constexpr double DEPTH_TIMEOUT = 120.0;  // seconds for a fixed-depth move

// Starts the engine and sets its options; the "info string" lines up to "readyok" go to
// info when it is given.
bool startEngine(EnginePipe& e, const EngineConfig& c, const std::string& errors, std::vector<std::string>* info) {
  std::string reply;
  if (!e.start(c.program, errors.c_str(), true) || !e.send("uci") || !e.waitFor("uciok", reply, START_TIMEOUT)) return false;
  for (const auto& [name, value] : c.options) e.send("setoption name " + name + " value " + value);
  if (!c.personality.empty()) e.send("setoption name personalityFile value " + c.personality);
  e.send("ucinewgame");
  if (!e.send("isready")) return false;
  const double deadline = EnginePipe::now() + START_TIMEOUT;
  while (e.readLine(reply, deadline - EnginePipe::now())) {
    if (reply == "readyok") return true;
    if (info && reply.compare(0, 12, "info string ") == 0) info->push_back(reply);
  }
  return false;
}

std::string today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y.%m.%d", &tm);
  return text;
}

std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

}  // namespace

EngineProbe probeEngine(const EngineConfig& c, const std::string& errors) {
  EngineProbe p;
  EnginePipe e;
  if (!startEngine(e, c, errors, &p.infoLines)) p.error = c.program + " did not start or did not answer \"uci\" and \"isready\"";
  return p;
}

GameRecord playGame(const MatchSettings& m, const Opening& opening, int white, const std::atomic<bool>& stop) {
  GameRecord r;
  r.white = white;
  r.opening = &opening;
  r.date = today();
  auto engineOf = [&](int colour) { return colour == WHITE ? white : 1 - white; };
  const char* const colourName[2] = {"White", "Black"};

  EnginePipe engine[2];
  for (int k = 0; k < 2; ++k)
    if (!startEngine(engine[k], m.engines[k], m.engineErrors, nullptr)) {
      r.ending = Ending::Crash;
      r.winner = 1 - k;
      r.detail = m.engines[k].name + " did not start or did not answer";
      return r;
    }

  // The game as a line of positions, each made from the one before.
  std::vector<Position> line(opening.moves.size() + std::size_t(m.maxPlies) + 2);
  std::string positionCommand = opening.fen.empty() ? "position startpos" : "position fen " + opening.fen;
  int quiet = 0;  // plies since the last capture or pawn move
  if (!opening.fen.empty()) {
    // The FEN's fifth field (the reader always writes six), the plies already played
    // without a capture or pawn move.
    std::size_t at = 0;
    for (int blanks = 0; blanks < 4; ++at) blanks += opening.fen[at] == ' ';
    quiet = std::atoi(opening.fen.c_str() + at);
  }
  int ply = 0;
  int startBalance = 0;
  {
    std::lock_guard<std::mutex> lock(libraryLock);
    readFen(line[0], opening.fen.empty() ? START_FEN : opening.fen.c_str());
    for (const std::string& text : opening.moves) {
      const Move mv = legalMoveOfText(line[ply], text.c_str());
      r.sans.push_back(sanText(line[ply], mv));
      playMove(line[ply], line[ply + 1], mv);
      const Position& next = line[ply + 1];
      quiet = quietAfter(quiet, next, mv);
      ++ply;
    }
    startBalance = materialPoints(line[ply], WHITE) - materialPoints(line[ply], BLACK);
  }
  r.openingPlies = ply;
  std::string moveList;
  for (const std::string& text : opening.moves) moveList += " " + text;

  double clock[2] = {m.baseMs / 1000.0, m.baseMs / 1000.0};  // by colour
  const double margin = m.marginMs / 1000.0;
  int behind = -1, behindPlies = 0;  // the colour behind in material and since when
  for (;;) {
    if (stop) {
      r.ending = Ending::Aborted;
      return r;
    }
    const int colour = sideToMove(line[ply]);
    const int mover = engineOf(colour);

    // The position reached, adjudicated.
    {
      std::lock_guard<std::mutex> lock(libraryLock);
      const Verdict verdict = rulesVerdict(line.data(), ply, quiet);
      if (verdict == Verdict::Mate) {
        r.ending = Ending::Mate;
        r.winner = 1 - mover;
        r.detail = std::string(colourName[colour ^ 1]) + " mates";
      } else if (verdict != Verdict::Playing) {
        r.ending = RULED_DRAWS[int(verdict)].ending;
        r.detail = RULED_DRAWS[int(verdict)].detail;
      } else if (ply - r.openingPlies >= m.maxPlies) {
        r.ending = Ending::Length;
        r.detail = "Draw by the length limit of " + std::to_string(m.maxPlies) + " plies";
      }
      if (r.ending != Ending::Aborted) return r;
    }

    // The engine to move is asked for its move.
    EnginePipe& e = engine[mover];
    char go[160];
    if (m.depth > 0)
      std::snprintf(go, sizeof go, "go depth %d", m.depth);
    else
      std::snprintf(go, sizeof go, "go wtime %d btime %d winc %d binc %d", int(clock[WHITE] * 1000),
                    int(clock[BLACK] * 1000), m.incMs, m.incMs);
    e.send(positionCommand + (moveList.empty() ? std::string() : " moves" + moveList));
    const double t0 = EnginePipe::now();
    e.send(go);
    std::string reply;
    const bool answered = e.waitFor("bestmove", reply, m.depth > 0 ? DEPTH_TIMEOUT : clock[colour] + margin);
    const double used = EnginePipe::now() - t0;
    if (stop) {
      r.ending = Ending::Aborted;
      return r;
    }
    if (!answered && (e.ended() || m.depth > 0)) {
      r.ending = Ending::Crash;
      r.winner = 1 - mover;
      r.detail = std::string(colourName[colour]) + " (" + m.engines[mover].name + ") " +
                 (e.ended() ? "ended without a move" : "gave no move within " + seconds(DEPTH_TIMEOUT));
      return r;
    }
    if (m.depth == 0 && (!answered || used > clock[colour] + margin)) {
      r.ending = Ending::Time;
      r.winner = 1 - mover;
      r.detail = std::string(colourName[colour]) + " loses on time (" + (answered ? seconds(used) : "no move in " + seconds(used)) +
                 " with " + seconds(clock[colour]) + " left)";
      return r;
    }
    SideCounts& counts = r.side[mover];
    if (m.depth == 0) {
      clock[colour] -= used;
      counts.lowestLeft = std::min(counts.lowestLeft, clock[colour]);
      clock[colour] = std::max(clock[colour], 0.0) + m.incMs / 1000.0;
    }
    counts.longestMove = std::max(counts.longestMove, used);

    // The move, checked and played.
    std::string text = reply.size() > 9 ? reply.substr(9) : std::string();
    text = text.substr(0, text.find(' '));
    std::lock_guard<std::mutex> lock(libraryLock);
    const Move mv = text.size() <= 5 ? legalMoveOfText(line[ply], text.c_str()) : 0;
    if (mv == 0) {
      r.ending = Ending::Illegal;
      r.winner = 1 - mover;
      r.detail = std::string(colourName[colour]) + " (" + m.engines[mover].name + ") played the illegal move \"" +
                 text.substr(0, 20) + "\"";
      return r;
    }
    r.sans.push_back(sanText(line[ply], mv));
    playMove(line[ply], line[ply + 1], mv);
    const Position& next = line[ply + 1];
    ++counts.moves;
    counts.pawnMoves += next.movedPiece == PAWN;
    counts.kingMoves += next.movedPiece == KING && moveKind(mv) != KIND_CASTLE;
    counts.castled |= moveKind(mv) == KIND_CASTLE;
    quiet = quietAfter(quiet, next, mv);
    moveList += " " + text;
    ++ply;

    const int balance = materialPoints(next, WHITE) - materialPoints(next, BLACK) - startBalance;
    const int nowBehind = balance <= -1 ? WHITE : balance >= 1 ? BLACK : -1;
    behindPlies = nowBehind == behind ? behindPlies + 1 : 1;
    behind = nowBehind;
    if (r.firstDown < 0 && behind >= 0 && behindPlies >= FIRST_DOWN_PLIES) r.firstDown = engineOf(behind);
  }
}
