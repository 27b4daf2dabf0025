// The workbench's match room: engine processes on pipes (engine_pipe.h), the openings games
// start from (openings.h), and here the match runner's records: the two engine
// configurations, the settings of a match, and what one game left behind (its moves, how it
// ended, the clock margins and the counts the style figures are made of). The other rooms
// include this header.
#pragma once

#include <signal.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "tools/varn-tool/match/engine_pipe.h"
#include "tools/varn-tool/match/openings.h"

// One side of a match: a program and the UCI options it is given before every game.
struct EngineConfig {
  std::string program;
  std::string name;         // in the PGN tags and the summary
  std::string personality;  // set as "personalityFile"; empty for none
  std::vector<std::pair<std::string, std::string>> options;  // "setoption name N value V"
};

struct MatchSettings {
  EngineConfig engines[2];
  int baseMs = 10000;  // the clock at the start of a game
  int incMs = 100;     // added after every move
  int depth = 0;       // > 0: "go depth D" and no clock
  int marginMs = 5;    // a move may overrun the clock by this much before it loses
  int maxPlies = 600;  // plies after the opening before the game is drawn by length
  std::string engineErrors = "/dev/null";  // where the engines' standard error goes
};

// Set by the first Ctrl-C (SIGINT) or SIGTERM once catchInterrupts has run, and by the
// match runner's SPRT once it has decided: no new game starts and the games in progress
// are abandoned after the move being thought. The signal's number is kept for the exit
// status (128 + it); a second signal ends the runner at once.
extern std::atomic<bool> stopGames;
extern volatile sig_atomic_t interruptedBy;
// Clears both and takes SIGINT and SIGTERM; releaseInterrupts gives them back their
// default actions.
void catchInterrupts();
void releaseInterrupts();

// "m:ss", or "h:mm:ss" from an hour on.
std::string durationText(double seconds);

// BASE+INC in seconds ("10+0.1", or "10" without an increment) into the settings' clock;
// false for a clock that is not one.
bool parseClock(const char* text, MatchSettings& m);

enum class Ending { Mate, Stalemate, Repetition, FiftyMoves, DeadPosition, Length, Illegal, Crash, Time, Aborted };
constexpr int ENDING_COUNT = int(Ending::Aborted) + 1;
const char* endingName(Ending e);
inline bool isFault(Ending e) { return e == Ending::Illegal || e == Ending::Crash || e == Ending::Time; }

// Per engine, from the moves it chose itself (the opening's moves count for neither).
struct SideCounts {
  int moves = 0;
  int pawnMoves = 0;   // pushes and captures by pawns, promotions included
  int kingMoves = 0;   // king moves other than castling
  bool castled = false;
  double lowestLeft = 1e9;  // least clock left after a move, before the increment, seconds
  double longestMove = 0;   // longest time from "go" written to "bestmove" read, seconds
};

struct GameRecord {
  int number = 0;  // from 1
  int white = 0;   // the engine (0 or 1) that had white
  const Opening* opening = nullptr;
  Ending ending = Ending::Aborted;
  int winner = -1;  // engine index, -1 for a draw
  std::vector<std::string> sans;  // every move from the opening's position, opening included
  int openingPlies = 0;
  int firstDown = -1;  // the engine first behind in material (see firstDownRule), or -1
  SideCounts side[2];  // by engine
  std::string detail;  // what happened, for the PGN comment and the game line
  std::string date;    // "YYYY.MM.DD" at the start of the game
};

// The material rule of the style figure "first to give up material": compared with the
// balance at the end of the opening, a side is behind once it has at least one pawn unit
// less (pawn 1, knight and bishop 3, rook 5, queen 9) for FIRST_DOWN_PLIES plies in a row,
// so that a capture answered by a recapture does not count.
constexpr int FIRST_DOWN_PLIES = 4;

// Plays one game; engine `white` has white. Sets every field but number. A set `stop`
// ends the game as Ending::Aborted before the next move is asked for, or as soon as the
// engine thinking answers.
GameRecord playGame(const MatchSettings& m, const Opening& opening, int white, const std::atomic<bool>& stop);

// What an engine said when its options were set: the "info string ..." lines of the
// personality loader. Empty `error` when it started and answered.
struct EngineProbe {
  std::string error;
  std::vector<std::string> infoLines;
};
EngineProbe probeEngine(const EngineConfig& e, const std::string& errors);
