// varn-tool match: games between two engine configurations, each a program with its own UCI
// options (one program with two personality files is the usual case), with openings from a
// file of balanced positions, several games at once, PGN output, a summary with the Elo
// difference and its interval, the faults, the clock margins and the style figures, and an
// optional sequential test that stops the match once it has decided.
//
// varn-tool selfplay is the same runner with the defaults of the command it replaced
// (varn64 against varn32, 2 games at 2+0.05, one at a time).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/varn-tool/arguments.h"
#include "tools/varn-tool/chess/chess.h"
#include "tools/varn-tool/match/engine_pipe.h"
#include "tools/varn-tool/match/match.h"
#include "tools/varn-tool/stats/stats.h"
#include "tools/varn-tool/tool.h"

namespace {

// The engine's game history holds 1024 positions: the opening and the game must fit.
constexpr int MAX_PLIES_LIMIT = 1000 - OPENING_MAX_PLIES;

// What holds for a run as a whole and is filled from the command line. MatchSettings holds what
// playGame needs for one game, so a setting that a single game depends on belongs there.
struct RunOptions {
  const char* label = "match";
  int games = 100;
  // Set by -games in toolMatch, so that the larger default of -sprt replaces the default of 100
  // but not a number the user chose.
  bool gamesGiven = false;
  int concurrency = 1;
  std::string pgnPath;
  std::string openingsPath;  // empty: the built-in openings
  bool sprtOn = false;
  Sprt sprt;
  bool verbose = false;
  bool chess960 = false;  // Chess960 games: UCI_Chess960 on, 960 starts unless -openings
};

// Everything the finished games add up to.
struct Tally {
  // Arrays of two in this struct are indexed by engine (0 or 1), not by colour. The worker threads
  // share one Tally, so during the games it is read and changed under resultsLock.
  Score score;  // of engine 0
  // Indexed by int(Ending). The slot for Aborted stays 0, because an aborted game does not reach
  // addGame.
  int endings[ENDING_COUNT] = {};
  int faultsBy[2] = {0, 0};
  long plies = 0;  // after the opening
  int firstDown[2] = {0, 0};
  int castled[2] = {0, 0};
  long kingMoves[2] = {0, 0};
  long pawnMoves[2] = {0, 0};
  // Starts far above a real clock so that the first std::min takes the game's value. Left at 1e9
  // it means no clock was measured, which printSummary must not print.
  double lowestLeft[2] = {1e9, 1e9};
  double longestMove[2] = {0, 0};
};

// The file name without its directory and a final ".txt": "styles/calm.txt" gives "calm". The size
// test leaves a file named just ".txt" as it is, so the result does not become empty.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) name.resize(name.size() - 4);
  return name;
}

// %g drops trailing zeros, so 10.0 prints as "10" and 0.1 as "0.1".
std::string secondsText(double s) {
  char t[32];
  std::snprintf(t, sizeof t, "%g", s);
  return t;
}

// A depth above 0 takes precedence over the clock, as the clock fields keep their defaults in a
// fixed-depth match.
std::string clockText(const MatchSettings& m) {
  if (m.depth > 0) return "depth " + std::to_string(m.depth);
  return secondsText(m.baseMs / 1000.0) + "+" + secondsText(m.incMs / 1000.0);
}

// The winner is an engine index while PGN counts from White's side, hence the comparison: with
// white 1, winner 1 gives "1-0" and winner 0 gives "0-1".
std::string resultText(const GameRecord& r) {
  if (r.winner < 0) return "1/2-1/2";
  return r.winner == r.white ? "1-0" : "0-1";
}

// The default branch covers the endings on the board: mate, stalemate, repetition, fifty moves and
// dead position. Aborted does not get this far, since the worker drops such a game first.
const char* terminationTag(Ending e) {
  switch (e) {
    case Ending::Time: return "time forfeit";
    case Ending::Illegal: return "rules infraction";
    case Ending::Crash: return "abandoned";
    case Ending::Length: return "adjudication";
    default: return "normal";
  }
}

// Workers call this without holding resultsLock. It reads the settings, the caller's own record
// and the global chess960, none of which change while games run; a write to shared state here
// would need the lock.
std::string pgnOf(const MatchSettings& m, const GameRecord& r) {
  PgnGameText g;
  g.tags = {{"Event", "varn-tool match"},
            {"Site", "?"},
            {"Date", r.date},
            {"Round", std::to_string(r.number)},
            {"White", m.engines[r.white].name},
            {"Black", m.engines[1 - r.white].name},
            {"Result", resultText(r)}};
  // The record only points at its opening, so the OpeningSet in runMatch must outlive it. An empty
  // FEN writes no SetUp and FEN tags, which in PGN means the standard start position.
  const std::string& fen = r.opening->fen;
  if (chess960) g.tags.push_back({"Variant", "Chess960"});
  if (!fen.empty()) {
    g.tags.push_back({"SetUp", "1"});
    g.tags.push_back({"FEN", fen});
    g.blackStarts = fen.find(" b ") != std::string::npos;
    // The last field of a full FEN is the move number: "... 0 12" gives 12. atoi yields 0 for a
    // field that is not a number, and std::max turns that into 1.
    g.firstMoveNumber = std::max(1, std::atoi(fen.c_str() + fen.rfind(' ') + 1));
  }
  g.tags.push_back({"TimeControl", m.depth > 0 ? "-" : secondsText(m.baseMs / 1000.0) + "+" + secondsText(m.incMs / 1000.0)});
  g.tags.push_back({"Termination", terminationTag(r.ending)});
  // Counts the opening's moves too, as sans holds them, unlike the plies in the summary.
  g.tags.push_back({"PlyCount", std::to_string(r.sans.size())});
  g.sans = r.sans;
  g.comment = r.detail;
  g.result = resultText(r);
  return pgnText(g);
}

// Adds one finished game; the caller holds resultsLock. The score is seen from engine 0, whichever
// colour it had, so a win by engine 1 counts as a loss.
void addGame(Tally& t, const GameRecord& r) {
  if (r.winner < 0)
    ++t.score.draws;
  else if (r.winner == 0)
    ++t.score.wins;
  else
    ++t.score.losses;
  ++t.endings[int(r.ending)];
  // The fault belongs to the loser: winner 0 charges engine 1. This relies on a fault having a
  // winner, since -1 would index outside the array.
  if (isFault(r.ending)) ++t.faultsBy[1 - r.winner];
  // sans includes the opening, so 86 moves after an opening of 8 plies add 78.
  t.plies += long(r.sans.size()) - r.openingPlies;
  if (r.firstDown >= 0) ++t.firstDown[r.firstDown];
  for (int k = 0; k < 2; ++k) {
    const SideCounts& c = r.side[k];
    // A bool adds 0 or 1, so this counts the games in which the engine castled, and the summary
    // can print it as a percentage.
    t.castled[k] += c.castled;
    t.kingMoves[k] += c.kingMoves;
    t.pawnMoves[k] += c.pawnMoves;
    t.lowestLeft[k] = std::min(t.lowestLeft[k], c.lowestLeft);
    t.longestMove[k] = std::max(t.longestMove[k], c.longestMove);
  }
}

// The progress line; called with resultsLock held so that the figures in it belong to the same set
// of games.
std::string progressText(const RunOptions& o, const Tally& t, double elapsed) {
  const int n = t.score.games();
  char text[256];
  std::snprintf(text, sizeof text, "%d/%d games, +%d =%d -%d (%.1f %%), Elo %s", n, o.games, t.score.wins,
                t.score.draws, t.score.losses, 100.0 * (t.score.wins + 0.5 * t.score.draws) / std::max(n, 1),
                eloBrief(eloEstimate(t.score)).c_str());
  std::string s = text;
  if (o.sprtOn) {
    std::snprintf(text, sizeof text, ", LLR %.2f (%.2f, %.2f)", o.sprt.llr(t.score), o.sprt.lowerBound(),
                  o.sprt.upperBound());
    s += text;
  }
  // The time left is the average wall time per finished game multiplied by the games to come: 40
  // of 100 games in 120 s is 3 s a game, so 180 s are left. Games played at once are already
  // reflected in that average. With the SPRT on, the match may stop earlier, hence "at most".
  s += ", " + durationText(elapsed) + " gone, " +
       (n > 0 ? durationText(elapsed / n * (o.games - n)) : std::string("?")) + " left" +
       (o.sprtOn ? " at most" : "");
  return s;
}

// Runs after the workers are joined, so it reads the tally without the lock. sprtDecision is
// positive for H1, negative for H0 and 0 while undecided; an SPRT stop is named ahead of an
// interruption when both happened.
void printSummary(const MatchSettings& m, const RunOptions& o, const Tally& t, double elapsed, int sprtDecision) {
  const Score& s = t.score;
  const int n = s.games();
  std::printf("%s: %d games%s, %s against %s at %s, %s\n", o.label, n,
              sprtDecision ? " (stopped by the SPRT)" : interruptedBy ? " (interrupted)" : "",
              m.engines[0].name.c_str(), m.engines[1].name.c_str(), clockText(m).c_str(),
              durationText(elapsed).c_str());
  // A draw is half a point: +10 =4 -6 prints as 12.0 of 20 (60.0 %). std::max(n, 1) keeps the
  // divisions defined when a match is interrupted before its first game ends.
  std::printf("  %s: +%d =%d -%d, score %.1f of %d (%.1f %%), draws %.1f %%\n", m.engines[0].name.c_str(), s.wins,
              s.draws, s.losses, s.wins + 0.5 * s.draws, n, 100.0 * (s.wins + 0.5 * s.draws) / std::max(n, 1),
              100.0 * s.draws / std::max(n, 1));
  std::printf("  Elo difference %s\n", eloSummary(eloEstimate(s)).c_str());
  if (o.sprtOn)
    std::printf("  SPRT elo0 %g elo1 %g alpha %g beta %g: LLR %.2f (bounds %.2f, %.2f), %s\n", o.sprt.elo0,
                o.sprt.elo1, o.sprt.alpha, o.sprt.beta, o.sprt.llr(s), o.sprt.lowerBound(), o.sprt.upperBound(),
                sprtDecision > 0 ? "H1 accepted" : sprtDecision < 0 ? "H0 accepted" : "not decided");
  std::printf("  endings:");
  for (int i = 0; i < ENDING_COUNT; ++i)
    if (Ending(i) != Ending::Aborted) std::printf("%s %s %d", i ? "," : "", endingName(Ending(i)), t.endings[i]);
  std::printf("\n  faults: %d (illegal move %d, crash or no answer %d, loss on time %d)\n",
              t.endings[int(Ending::Illegal)] + t.endings[int(Ending::Crash)] + t.endings[int(Ending::Time)],
              t.endings[int(Ending::Illegal)], t.endings[int(Ending::Crash)], t.endings[int(Ending::Time)]);
  for (int k = 0; k < 2; ++k) {
    std::printf("  %s: %d faults", m.engines[k].name.c_str(), t.faultsBy[k]);
    // A longest move above 0 shows that the engine's moves were timed. The clock margin is printed
    // only then and only in a match on the clock, as otherwise lowestLeft has no meaning.
    if (t.longestMove[k] > 0 && m.depth == 0)
      std::printf(", lowest clock left %.3f s, longest move %.3f s", t.lowestLeft[k], t.longestMove[k]);
    else if (t.longestMove[k] > 0)
      std::printf(", longest move %.3f s", t.longestMove[k]);
    std::printf("\n");
  }
  // The table below divides by n without a guard.
  if (n == 0) return;
  std::printf("style figures (per game, from the moves after the opening):\n");
  std::printf("  %-24s %6s %8s %7s %11s %8s %11s %11s\n", "configuration", "games", "length", "draws",
              "first down", "castled", "king moves", "pawn moves");
  // Length is in full moves, two plies each: 1560 plies in 20 games print as 39.0. Length and
  // draws are the same in both rows, because both engines played the same games.
  for (int k = 0; k < 2; ++k)
    std::printf("  %-24s %6d %8.1f %6.1f%% %10.1f%% %7.1f%% %11.2f %11.2f\n", m.engines[k].name.c_str(), n,
                t.plies / 2.0 / n, 100.0 * s.draws / n, 100.0 * t.firstDown[k] / n, 100.0 * t.castled[k] / n,
                double(t.kingMoves[k]) / n, double(t.pawnMoves[k]) / n);
}

// The 960 start positions as an openings text, in an order that runs through all of them
// (367 and 960 have no common factor) and starts with the standard one.
std::string chess960Openings() {
  std::string text;
  // The first numbers are 518, 885 and 292 (518 + 734 = 1252, less 960), so a short match already
  // draws on starts far apart in the numbering. The largest product, 367 * 959, fits easily in an
  // int.
  for (int k = 0; k < 960; ++k) text += chess960Start((518 + 367 * k) % 960) + "\n";
  return text;
}

// Runs a whole match and returns the exit status: 0 without faults, 1 with a fault, 2 when the
// input or an engine is refused, 128 plus the signal's number when interrupted. Openings, engines
// and the PGN file are checked in that order before a game starts. With chess960 it appends an
// option to m, so one MatchSettings should be run once.
int runMatch(MatchSettings& m, const RunOptions& o) {
  // Chess960: castling fields and castling moves read and written as the engines, told by the
  // option, read and write them. Set before any game starts, it holds for the whole run.
  if (o.chess960) {
    // A global without a lock: it must be written before the worker threads exist, and before
    // readOpenings parses the positions.
    chess960 = true;
    // Added to the configurations rather than sent separately, so the probe below covers this
    // option as well.
    for (EngineConfig& e : m.engines) e.options.push_back({"UCI_Chess960", "true"});
  }
  // The openings.
  std::string text = o.chess960 ? chess960Openings() : BUILTIN_OPENINGS;
  // Used in messages only. An openings file replaces both the text and this name, and with -960
  // the games remain Chess960 games.
  std::string source = o.chess960 ? "Chess960 start positions" : "built-in openings";
  if (!o.openingsPath.empty()) {
    std::ifstream in(o.openingsPath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read the openings file %s\n", o.label, o.openingsPath.c_str());
      return 2;
    }
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    source = o.openingsPath;
  }
  // Owns the openings that the game records point at, and is read by the workers at the same time:
  // it has to stay unchanged and alive until they are joined.
  const OpeningSet set = readOpenings(text);
  for (const OpeningError& err : set.errors)
    std::fprintf(stderr, "%s: %s line %d skipped: %s\n", o.label, source.c_str(), err.line, err.message.c_str());
  // Skipped lines do not end the run, but an empty set must: the worker takes the game number
  // modulo the number of openings.
  if (set.openings.empty()) {
    std::fprintf(stderr, "%s: no usable opening in %s\n", o.label, source.c_str());
    return 2;
  }

  // Each configuration once before the games: it must start, and a personality file must be
  // taken ("N parameters changed out of 43 total"), so that a user sees the file is in use.
  for (int k = 0; k < 2; ++k) {
    // The probe runs the program with the match's own options, so a wrong path or option shows up
    // here rather than as a fault in the games.
    const EngineProbe p = probeEngine(m.engines[k], m.engineErrors);
    if (!p.error.empty()) {
      std::fprintf(stderr, "%s: engine %d: %s\n", o.label, k + 1, p.error.c_str());
      return 2;
    }
    // A misspelt option would otherwise be ignored by the engine for the whole match.
    for (const std::string& line : p.infoLines)
      if (line.find(" not recognized") != std::string::npos) {
        std::fprintf(stderr, "%s: engine %d: %s\n", o.label, k + 1, line.c_str());
        return 2;
      }
    // Without a personality file there is no loader message to wait for.
    if (m.engines[k].personality.empty()) continue;
    std::string changed;
    for (const std::string& line : p.infoLines) {
      if (line.find("does not exist") != std::string::npos) {
        std::fprintf(stderr, "%s: engine %d: %s\n", o.label, k + 1, line.c_str());
        return 2;
      }
      // Cuts off "info string ", which is 12 characters: "info string 7 parameters changed out of
      // 43 total" leaves "7 parameters changed out of 43 total". The text searched for is longer
      // than 12 characters, so substr cannot start beyond the end.
      if (line.find("parameters changed out of") != std::string::npos) changed = line.substr(12);
    }
    // Neither message came, so the file may not be in use; the match is refused rather than played
    // with an unknown style.
    if (changed.empty()) {
      std::fprintf(stderr, "%s: engine %d did not confirm its personality file %s\n", o.label, k + 1,
                   m.engines[k].personality.c_str());
      return 2;
    }
    std::printf("%s: %s uses %s: %s\n", o.label, m.engines[k].name.c_str(), m.engines[k].personality.c_str(),
                changed.c_str());
  }

  FILE* pgn = nullptr;
  // Opened after the openings and engines are accepted, because "w" empties an existing file: a
  // run refused earlier leaves the previous games in place.
  if (!o.pgnPath.empty() && !(pgn = std::fopen(o.pgnPath.c_str(), "w"))) {
    std::fprintf(stderr, "%s: cannot write %s\n", o.label, o.pgnPath.c_str());
    return 2;
  }
  std::printf("%s: %d games, %s against %s at %s, %d at once, %zu openings from %s\n", o.label, o.games,
              m.engines[0].name.c_str(), m.engines[1].name.c_str(), clockText(m).c_str(), o.concurrency,
              set.openings.size(), source.c_str());
  std::fflush(stdout);

  // Descriptor 2 is standard error, where progress goes. On a terminal one line is rewritten in
  // place; otherwise whole lines are written, and fewer of them.
  const bool tty = isatty(2);
  std::atomic<int> nextGame{0};
  // One flag for both reasons to stop, the signal handler and the SPRT, so playGame and the
  // workers need to watch a single variable.
  std::atomic<bool>& stop = stopGames;
  // Clears the stop flag as well as taking the signals, so it has to come before the workers
  // start. Until here, during the probes, Ctrl-C keeps its default action.
  catchInterrupts();
  // Guards the tally, sprtDecision, the PGN file and the output of a finished game, so that lines
  // of different games do not mix.
  std::mutex resultsLock;
  Tally tally;
  int sprtDecision = 0;
  const double start = EnginePipe::now();

  // The body of each thread: take a number, play that game, record it, repeat. It captures the
  // locals of runMatch by reference, so the threads must be joined before the function returns.
  auto worker = [&]() {
    for (;;) {
      // The atomic increment gives a game number to one worker alone. At the end each worker may
      // draw one number past the last game, which the next test discards.
      const int g = nextGame++;
      if (g >= o.games || stop) return;
      // Pairs of games share an opening, with the colours swapped.
      const Opening& opening = set.openings[std::size_t(g / 2) % set.openings.size()];
      // g % 2 is the engine that has white: engine 0 in even games, engine 1 in odd ones.
      GameRecord r = playGame(m, opening, g % 2, stop);
      // An abandoned game has no result, so it is neither counted nor written. Its partner with
      // the colours swapped may still have been counted.
      if (r.ending == Ending::Aborted) return;
      // Numbered by order of starting. With several games at once they finish in another order, so
      // the PGN's Round tags need not ascend.
      r.number = g + 1;
      // Built before the lock is taken, so that other workers wait less.
      const std::string game = pgnOf(m, r);

      // Held to the end of this round of the loop, through the SPRT decision and the progress
      // line; playGame runs outside it, or the games would be played one after another.
      std::lock_guard<std::mutex> lock(resultsLock);
      addGame(tally, r);
      if (pgn) {
        std::fputs(game.c_str(), pgn);
        // Flushed after each game, so that the finished ones are in the file even if a second
        // signal ends the runner at once.
        std::fflush(pgn);
      }
      // Wipes the progress line (back to the first column, erase to the end) before the game's
      // line is printed on what may be the same terminal.
      if (tty) std::fprintf(stderr, "\r\033[K");
      // The "... wins" string is a temporary whose c_str() is valid until the end of this call; it
      // must not be kept in a pointer beforehand.
      std::printf("game %d: white %s, %s after %zu plies, %s%s%s\n", r.number, m.engines[r.white].name.c_str(),
                  endingName(r.ending), r.sans.size(),
                  r.winner < 0 ? "draw" : (m.engines[r.winner].name + " wins").c_str(), isFault(r.ending) ? ": " : "",
                  isFault(r.ending) ? r.detail.c_str() : "");
      if (o.verbose) std::printf("%s", game.c_str());
      std::fflush(stdout);
      // The first decision stands. Games that still finish afterwards are added to the tally, so
      // the LLR in the summary can differ from the one that decided.
      if (o.sprtOn && sprtDecision == 0) {
        sprtDecision = o.sprt.decision(tally.score);
        if (sprtDecision != 0) stop = true;
      }
      const int n = tally.score.games();
      // Without a terminal, progress is written after every tenth game, after a stop and after the
      // last game, to keep a log short.
      if (tty || n % 10 == 0 || stop || n == o.games)
        std::fprintf(stderr, tty ? "\r\033[K%s" : "%s\n", progressText(o, tally, EnginePipe::now() - start).c_str());
    }
  };
  std::vector<std::thread> workers;
  // With more threads than games, the surplus ones find no number left and return.
  for (int i = 0; i < o.concurrency; ++i) workers.emplace_back(worker);
  // From here on the tally has a single reader. The summary and fclose depend on this join.
  for (std::thread& t : workers) t.join();
  // A Ctrl-C during the summary ends the program again. interruptedBy keeps its value, since only
  // catchInterrupts clears it, and is used below.
  releaseInterrupts();
  if (tty) std::fprintf(stderr, "\n");
  if (pgn) std::fclose(pgn);
  if (interruptedBy)
    std::fprintf(stderr, "%s: interrupted: the games in progress were abandoned, %d games were played\n", o.label,
                 tally.score.games());

  printSummary(m, o, tally, EnginePipe::now() - start, sprtDecision);
  // SIGINT is 2 and SIGTERM 15, giving 130 and 143. An interruption takes precedence over faults
  // in the exit status.
  if (interruptedBy) return 128 + interruptedBy;
  const int faults = tally.faultsBy[0] + tally.faultsBy[1];
  return faults ? 1 : 0;
}

// Names that tell the two sides apart: the program's, with the personality's after it.
void nameEngines(MatchSettings& m) {
  // A name given by the user is kept. Otherwise "/opt/varn64" with "styles/calm.txt" becomes
  // "varn64 calm".
  for (EngineConfig& e : m.engines)
    if (e.name.empty()) e.name = baseName(e.program) + (e.personality.empty() ? "" : " " + baseName(e.personality));
  // Equal names are usual when one program plays both sides, and would make the PGN tags and the
  // summary ambiguous.
  if (m.engines[0].name == m.engines[1].name) {
    m.engines[0].name += " (1)";
    m.engines[1].name += " (2)";
  }
}

// Returns the status for bad input, so that a caller can return the call itself.
int matchUsage() {
  std::fprintf(stderr,
               "usage: varn-tool match [OPTIONS] [PROGRAM1 [PROGRAM2]]\n"
               "  games between two engine configurations; the programs default to varn64 beside\n"
               "  varn-tool (one program given plays both sides). Options:\n"
               "  -games N            games to play (default 100; with -sprt the most to play, default 20000)\n"
               "  -tc BASE+INC        clock in seconds per game and increment per move (default 10+0.1)\n"
               "  -depth D            fixed depth per move (\"go depth D\") instead of a clock\n"
               "  -concurrency K      games at once (default 1)\n"
               "  -personality1 FILE  personality file of the first configuration (-personality2 ...)\n"
               "  -option1 NAME=VALUE a UCI option of the first configuration (-option2, -option both)\n"
               "  -name1 NAME         the first configuration's name (-name2)\n"
               "  -openings FILE      openings file (default: the built-in balanced openings)\n"
               "  -960                Chess960: UCI_Chess960 on for both, games from the 960 start\n"
               "                      positions (or -openings FILE of FENs in Shredder-FEN or X-FEN)\n"
               "  -pgn OUT            write the games to OUT in PGN\n"
               "  -sprt ELO0 ELO1     stop when the test of elo0 against elo1 decides\n"
               "  -alpha A -beta B    the test's error rates (default 0.05 each)\n"
               "  -margin MS          overrun of the clock allowed before a loss on time (default 5)\n"
               "  -maxplies N         plies after the opening before a draw by length (default 600)\n"
               "  -stderr FILE        append the engines' standard error to FILE (default: discarded)\n"
               "  -v                  print each game in PGN as it ends\n"
               "  Each opening is played twice, the colours swapped. The exit status is 1 when a game\n"
               "  ended by a fault (illegal move, crash or no answer, loss on time), 2 on bad input.\n"
               "  Ctrl-C (or SIGTERM) abandons the games in progress and prints the summary of those\n"
               "  played (exit status 130, or 143); a second Ctrl-C ends the runner at once.\n");
  return 2;
}

// Splits at the first "=", so the value may contain further ones or be empty: "Hash=64" gives
// "Hash" and "64". A text without "=" or with nothing before it is refused, and e stays as it was.
bool parseOption(const char* text, EngineConfig& e) {
  const char* eq = std::strchr(text, '=');
  if (!eq || eq == text) return false;
  e.options.push_back({std::string(text, eq), std::string(eq + 1)});
  return true;
}

// Accepts a readable regular file (stat follows symbolic links) and gives its absolute path, which
// no longer depends on the working directory. toolMatch passes the same string for both
// parameters, so path must not be read once absolute has been assigned.
bool readablePath(const std::string& path, std::string& absolute) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), R_OK) != 0) return false;
  // With a null buffer realpath allocates the result, which is freed below. If it fails the path
  // is kept as given, and free accepts the null.
  char* full = realpath(path.c_str(), nullptr);
  absolute = full ? full : path;
  std::free(full);
  return true;
}

}  // namespace

bool parseClock(const char* text, MatchSettings& m) {
  // Digits and points only, with one "+" between two such parts: strtod alone would take
  // "+0.1" as a base of 0.1 and "2+" as no increment, and read signs, blanks, "inf" and
  // hexadecimal as well.
  const char* const DECIMAL = "0123456789.";
  // The length of the base: "10+0.1" gives 2. It is 0 for "+0.1", which the next test refuses, as
  // it does "2+" with nothing after the plus.
  const std::size_t baseLength = std::strspn(text, DECIMAL);
  if (baseLength == 0 || (text[baseLength] == '+' && std::strspn(text + baseLength + 1, DECIMAL) == 0)) return false;
  char* end = nullptr;
  const double base = std::strtod(text, &end);
  // Stays 0 when no "+" follows, so "10" means no increment rather than the default of
  // MatchSettings.
  double inc = 0;
  if (*end == '+') inc = std::strtod(end + 1, &end);
  // *end is not null when something is left over, as in "10+0.1s" or "1.2.3". The upper limits
  // keep the milliseconds within an int: 1e6 s is 1e9 ms.
  if (*end || !(base > 0) || !(inc >= 0) || base > 1e6 || inc > 1e4) return false;
  // Adding 0.5 rounds to the nearest millisecond, since the conversion to int cuts off: "10+0.1"
  // gives 10000 and 100.
  m.baseMs = int(base * 1000 + 0.5);
  m.incMs = int(inc * 1000 + 0.5);
  // A base such as 0.0004 rounds to 0 ms and is refused. The settings have been written by then,
  // so a caller must not play with them after false.
  return m.baseMs > 0;
}

// Reads the options into the two records, settles what depends on several of them after the loop,
// then hands over to runMatch. Bad input returns 2 before an engine is started.
int toolMatch(int argc, char** argv) {
  MatchSettings m;
  RunOptions o;
  std::vector<std::string> programs;
  for (Arguments args{argc, argv}; args.more(); args.advance()) {
    const std::string a = args.current();
    // Each branch that reads a value leaves its verdict here, and one test at the end of the round
    // reports a missing or bad value.
    bool ok = true;
    if (a == "-games") {
      ok = args.nextInteger(o.games, 1, 1000000);
      o.gamesGiven = true;
    } else if (a == "-tc") {
      const char* clock = args.nextValue();
      ok = clock && parseClock(clock, m);
    } else if (a == "-depth") {
      ok = args.nextInteger(m.depth, 1, 100);
    } else if (a == "-concurrency") {
      ok = args.nextInteger(o.concurrency, 1, 256);
    } else if (a == "-personality1" || a == "-personality2") {
      // The option's last character picks the engine: '1' - '1' is 0 and '2' - '1' is 1. The same
      // holds for -option1, -name1 and their partners.
      ok = args.nextText(m.engines[a.back() - '1'].personality);
    } else if (a == "-option1" || a == "-option2") {
      const char* option = args.nextValue();
      ok = option && parseOption(option, m.engines[a.back() - '1']);
    } else if (a == "-option") {
      const char* option = args.nextValue();
      ok = option && parseOption(option, m.engines[0]);
      // Parsed once and copied, so that both engines get the identical pair.
      if (ok) m.engines[1].options.push_back(m.engines[0].options.back());
    } else if (a == "-name1" || a == "-name2") {
      ok = args.nextText(m.engines[a.back() - '1'].name);
    } else if (a == "-openings") {
      ok = args.nextText(o.openingsPath);
    } else if (a == "-pgn") {
      ok = args.nextText(o.pgnPath);
    } else if (a == "-sprt") {
      // Reads two values, elo0 first. They must ascend, as in "-sprt 0 5": with equal values there
      // would be nothing to tell apart.
      ok = args.nextReal(o.sprt.elo0) && args.nextReal(o.sprt.elo1) && o.sprt.elo0 < o.sprt.elo1;
      o.sprtOn = true;
    } else if (a == "-alpha") {
      // Error rates below 0.5 each keep the two bounds of a sequential test on either side of
      // zero, so that it starts undecided.
      ok = args.nextReal(o.sprt.alpha) && o.sprt.alpha > 0 && o.sprt.alpha < 0.5;
    } else if (a == "-beta") {
      ok = args.nextReal(o.sprt.beta) && o.sprt.beta > 0 && o.sprt.beta < 0.5;
    } else if (a == "-margin") {
      ok = args.nextInteger(m.marginMs, 0, 60000);
    } else if (a == "-maxplies") {
      ok = args.nextInteger(m.maxPlies, 1, MAX_PLIES_LIMIT);
    } else if (a == "-stderr") {
      ok = args.nextText(m.engineErrors);
    } else if (a == "-v") {
      o.verbose = true;
    } else if (a == "-960") {
      o.chess960 = true;
    } else if (a[0] == '-') {
      refuseUnknownOption("match", a);
      return matchUsage();
    } else {
      programs.push_back(a);
    }
    if (!ok) {
      refuseBadValue("match", a);
      return matchUsage();
    }
  }
  if (programs.size() > 2) return matchUsage();
  // The order of these two lines matters: with no program given the default is added first and
  // then doubled for the second side.
  if (programs.empty()) programs.push_back(besideTool("varn64"));
  if (programs.size() == 1) programs.push_back(programs[0]);
  for (int k = 0; k < 2; ++k) {
    m.engines[k].program = programs[k];
    std::string& file = m.engines[k].personality;
    // Replaces the path with its absolute form in place, before the names are made and the engines
    // probed.
    if (!file.empty() && !readablePath(file, file)) {
      std::fprintf(stderr, "varn-tool match: cannot read the personality file %s\n", file.c_str());
      return 2;
    }
  }
  // Done after the loop, so that -games and -sprt may come in either order.
  if (o.sprtOn && !o.gamesGiven) o.games = 20000;
  nameEngines(m);
  return runMatch(m, o);
}

int selfplayUsage() {
  std::fprintf(stderr,
               "usage: varn-tool selfplay [-games N] [-time MS] [-inc MS] [-plies N] [-960] [-v] [ENGINE1 ENGINE2]\n"
               "  the match runner with the defaults of a quick check of two builds: N games (default 2)\n"
               "  between the two programs (default: varn64 and varn32 beside varn-tool), colours\n"
               "  alternating, each side with MS milliseconds (default 2000) plus an increment (default\n"
               "  50) per move; games longer than the ply limit (400) are drawn; -960: Chess960 games\n"
               "  from the 960 start positions\n");
  return 2;
}

// Differs from toolMatch in its defaults and in offering fewer options. No personality or SPRT can
// be set here, so runMatch passes over those parts.
int toolSelfplay(int argc, char** argv) {
  MatchSettings m;
  m.baseMs = 2000;
  m.incMs = 50;
  m.maxPlies = 400;
  RunOptions o;
  o.label = "selfplay";
  o.games = 2;
  std::vector<std::string> programs;
  for (Arguments args{argc, argv}; args.more(); args.advance()) {
    const std::string a = args.current();
    bool ok = true;
    if (a == "-games") {
      ok = args.nextInteger(o.games, 1, 1000000);
    } else if (a == "-time") {
      // Milliseconds, unlike -tc, which takes seconds. The upper limit still fits in an int.
      ok = args.nextInteger(m.baseMs, 1, 1000000000);
    } else if (a == "-inc") {
      ok = args.nextInteger(m.incMs, 0, 10000000);
    } else if (a == "-plies") {
      ok = args.nextInteger(m.maxPlies, 1, MAX_PLIES_LIMIT);
    } else if (a == "-v") {
      o.verbose = true;
    } else if (a == "-960") {
      o.chess960 = true;
    } else if (a[0] == '-') {
      refuseUnknownOption("selfplay", a);
      return selfplayUsage();
    } else {
      programs.push_back(a);
    }
    if (!ok) {
      refuseBadValue("selfplay", a);
      return selfplayUsage();
    }
  }
  if (programs.empty()) programs = {besideTool("varn64"), besideTool("varn32")};
  // Both programs or none: unlike match, a single program is refused here rather than set to play
  // itself.
  if (programs.size() != 2) return selfplayUsage();
  m.engines[0].program = programs[0];
  m.engines[1].program = programs[1];
  nameEngines(m);
  return runMatch(m, o);
}
