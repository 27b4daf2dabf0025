// Reading games in PGN: the whole text of a file in, the games it holds out. Pure: no file
// is read, nothing is printed, and no input, however malformed, ends the process.
//
// What is read: any number of games, each an optional tag section ([Name "value"], with \"
// and \\ escapes) and its movetext. Movetext holds move numbers ("12." and "12..."), moves
// in SAN (see sanToMove), comments ({...} and ; to the end of the line), variations in
// parentheses (nested, skipped), numeric annotation glyphs ($n, a token of its own even when
// glued to the move before it: "e4$1") and marks (!, ?, !?, ...), and ends with a result:
// 1-0, 0-1, 1/2-1/2 or *. A line starting with % is an escape line and is ignored. A game
// whose movetext is cut short by the next tag section, or by the end of the text, takes its
// result from its Result tag. A UTF-8 byte-order mark before the text is skipped.
//
// A game with a FEN tag starts from that position (a SetUp tag is not required).
// A game that cannot be read (a move that is not legal, a bad FEN, a broken tag) is
// reported with its number and the line where reading stopped, and left out; the reader
// goes on with the next game.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board.h"

// The result of a game from white's side: 1, 0.5, 0, or -1 when it is unknown ("*").
constexpr double RESULT_UNKNOWN = -1;

struct PgnGame {
  int number = 0;  // 1 for the first game of the text
  std::vector<std::pair<std::string, std::string>> tags;  // in the order read
  Position start{};           // the position before the first move (FEN tag or start)
  std::vector<Move> moves;    // legal moves from start, main line only
  double result = RESULT_UNKNOWN;
};

struct PgnError {
  int game;     // the number of the game left out
  int line;     // 1 for the first line of the text
  std::string message;
};

struct PgnText {
  std::vector<PgnGame> games;
  std::vector<PgnError> errors;
};

PgnText readPgn(std::string_view text);

// 1, 0.5, 0 for "1-0", "1/2-1/2", "0-1"; RESULT_UNKNOWN for anything else.
double resultOfText(std::string_view text);
