// Fuzz targets for the readers of varn-tool's text files: game records (PGN), labelled
// positions and the opening file of the match runner. Each reader is a pure function of
// the text; besides surviving any bytes, what it hands out must be sound, because the
// tuner and the match runner trust it: every move legal in turn, every position one the
// engine can play, every line number inside the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "movegen/perft.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "tests/fuzz/support.h"
#include "tests/fuzz/targets.h"
#include "tools/varn-tool/chess/pgn.h"
#include "tools/varn-tool/chess/rules.h"
#include "tools/varn-tool/match/openings.h"
#include "tools/varn-tool/tuning/labels.h"

namespace fuzz {

namespace {

std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

int lineCount(std::string_view text) {
  return 1 + int(std::count(text.begin(), text.end(), '\n'));
}

bool isLegal(const Position& pos, Move m) {
  Move legal[PERFT_MOVE_BUFFER];
  int n = fuzz::legalMoves(pos, legal);  // qualified: the tool's rules.h has one of the same name
  for (int i = 0; i < n; i++)
    if ((legal[i] & 0xffff) == (m & 0xffff)) return true;
  return false;
}

// The sound state of a position handed out: playable, and its key and incremental scores
// what they are from scratch.
void checkPosition(const Position& pos) {
  FUZZ_CHECK(positionPlayable(pos));
  FUZZ_CHECK(pos.key == computeKey(pos));
}

// Items come out in the order of their lines, each line inside the text.
void checkNextLine(int& last, int line, int lines) {
  FUZZ_CHECK(line > last && line <= lines);
  last = line;
}

// Reported lines lie inside the text and say what is wrong with them.
template <class Errors>
void checkErrors(const Errors& errors, int lines) {
  for (const auto& error : errors) {
    FUZZ_CHECK(error.line >= 1 && error.line <= lines);
    FUZZ_CHECK(!error.message.empty());
  }
}

}  // namespace

int pgnText(const std::uint8_t* data, std::size_t size) {
  setUp();
  std::string_view text = textOf(data, size);
  PgnText read = readPgn(text);
  const int lines = lineCount(text);
  std::vector<int> numbers;
  for (const PgnGame& game : read.games) {
    numbers.push_back(game.number);
    FUZZ_CHECK(game.result == 1 || game.result == 0.5 || game.result == 0 ||
               game.result == RESULT_UNKNOWN);
    checkPosition(game.start);
    static Position line[2];
    line[0] = game.start;
    line[0].prev = nullptr;
    int cur = 0;
    for (Move m : game.moves) {
      FUZZ_CHECK(isLegal(line[cur], m));
      make(line[cur], line[cur ^ 1], m);
      cur ^= 1;
      line[cur].prev = nullptr;
    }
  }
  checkErrors(read.errors, lines);
  for (const PgnError& error : read.errors) numbers.push_back(error.game);
  // Games are numbered from 1 in the order of the text, each read or left out once.
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); i++) FUZZ_CHECK(numbers[i] == int(i) + 1);
  return 0;
}

int labelledText(const std::uint8_t* data, std::size_t size) {
  setUp();
  std::string_view text = textOf(data, size);
  LabelledText read = readLabelledPositions(text);
  const int lines = lineCount(text);
  int last = 0;
  for (const LabelledPosition& lp : read.positions) {
    checkNextLine(last, lp.line, lines);
    FUZZ_CHECK(lp.result == 1 || lp.result == 0.5 || lp.result == 0);
    checkPosition(lp.pos);
    FUZZ_CHECK(lp.pos.psq == computePsq(lp.pos) && lp.pos.phase == computePhase(lp.pos));
  }
  checkErrors(read.errors, lines);
  return 0;
}

int openingText(const std::uint8_t* data, std::size_t size) {
  setUp();
  std::string_view text = textOf(data, size);
  OpeningSet read = readOpenings(text);
  const int lines = lineCount(text);
  int last = 0;
  for (const Opening& opening : read.openings) {
    checkNextLine(last, opening.line, lines);
    FUZZ_CHECK(int(opening.moves.size()) <= OPENING_MAX_PLIES);
    // The match runner sends these to the engines as "position fen ... moves ...": the FEN
    // must be one the engine reads, each move one it finds and may play.
    FUZZ_CHECK(opening.fen.find('\0') == std::string::npos && fenHasSide(opening.fen.c_str()));
    static Position line[OPENING_MAX_PLIES + 1];
    readFen(line[0], opening.fen.empty() ? START_FEN : opening.fen.c_str());
    checkPosition(line[0]);
    int ply = 0;
    // The FEN's count of plies without a capture or pawn move (the reader writes six fields).
    const std::string& fen = opening.fen;
    int quiet = fen.empty() ? 0 : std::atoi(fen.c_str() + fen.rfind(' ', fen.rfind(' ') - 1));
    for (const std::string& move : opening.moves) {
      FUZZ_CHECK(move.find('\0') == std::string::npos);
      FUZZ_CHECK(textToMove(line[ply], line[ply + 1], move.c_str()));
      FUZZ_CHECK(positionPlayable(line[ply + 1]));
      quiet = quietAfter(quiet, line[ply + 1], line[ply + 1].last);
      ply++;
    }
    // A game can start from it: the runner would not end it before the first move.
    FUZZ_CHECK(rulesVerdict(line, ply, quiet) == Verdict::Playing);
  }
  checkErrors(read.errors, lines);
  return 0;
}

}  // namespace fuzz
