// The opening file of the match runner: one opening a line, each a position to start games
// from. A line is either
//
//   MOVES...                 moves from the start position in coordinate text (e2e4 e7e5)
//   FEN [moves MOVES...]     a position in FEN (four fields, or six with the move counters),
//                            optionally followed by moves from it
//
// Everything from a '#' to the line end is a comment; blank lines are skipped, and so is a
// UTF-8 byte-order mark before the first line. Every move must be legal where it is played,
// the FEN must describe a position a game can be played from (one king a side, castling
// rights only where king and rook stand on their squares), and the game must not be over by
// the rules in the position reached (rulesVerdict: no mate or stalemate, no third
// occurrence, fewer than fifty moves without a capture or pawn move counting the FEN's
// own count, and mating material left), since the match runner would end it before its
// first move. A line that breaks a rule is reported with its number and skipped.
//
// With chess960 on (the match runner's -960), the castling fields are read as Shredder-FEN or
// X-FEN, every letter must give a right, and the FEN kept has its castling field in X-FEN.
//
// readOpenings is a pure function of the text (no file, no output), so that tests and the
// fuzzer can call it on any bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The longest opening, in plies: games must still fit in the engine's game history.
constexpr int OPENING_MAX_PLIES = 100;

struct Opening {
  int line = 0;                    // line number in the file, from 1
  std::string fen;                 // six fields; empty for the start position
  std::vector<std::string> moves;  // coordinate text, each legal in turn
};

struct OpeningError {
  int line = 0;
  std::string message;
};

struct OpeningSet {
  std::vector<Opening> openings;
  std::vector<OpeningError> errors;
};

OpeningSet readOpenings(std::string_view text);

// The openings shipped with the tool (built from tools/varn-tool/match/openings.txt).
extern const char BUILTIN_OPENINGS[];
