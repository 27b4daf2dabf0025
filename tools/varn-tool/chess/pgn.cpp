// The PGN reader: one pass over the text, game by game. Comments, variations and escape
// lines are taken apart even inside a game that is already known to be broken, so that a
// bracket or a result inside them never ends a game early.
#include "tools/varn-tool/chess/pgn.h"

#include "tools/varn-tool/chess/sanread.h"
#include "tools/varn-tool/chess/utf8.h"

double resultOfText(std::string_view text) {
  if (text == "1-0") return 1;
  if (text == "0-1") return 0;
  if (text == "1/2-1/2") return 0.5;
  return RESULT_UNKNOWN;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A NAG starts a token of its own even when it is glued to the move before it ("e4$1").
bool endsToken(char c) {
  return isBlank(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';' ||
         c == '$';
}

// Tokens of the movetext that stand for no move: annotations written as text ("+-", "=",
// "!?"), and an en-passant mark written apart from its move.
bool annotationOnly(std::string_view t) {
  if (t == "e.p.") return true;
  for (char c : t)
    if (c != '!' && c != '?' && c != '+' && c != '-' && c != '=' && c != '/' && c != '~') return false;
  return t != "--";  // the null move of some programs is a move, and one we cannot play
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  PgnText run() {
    while (i_ < text_.size()) step();
    if (inGame_) {
      if (depth_ > 0) fail("variation not closed");
      endGame(RESULT_UNKNOWN, false);
    }
    return std::move(out_);
  }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
  int line_ = 1;
  PgnText out_;
  int gameCount_ = 0;

  // The game being read.
  bool inGame_ = false;
  bool inMovetext_ = false;
  int depth_ = 0;  // variations open
  PgnGame game_;
  Position cur_{};
  double tagResult_ = RESULT_UNKNOWN;
  bool broken_ = false;
  PgnError error_;

  void beginGame() {
    inGame_ = true;
    inMovetext_ = false;
    depth_ = 0;
    game_ = PgnGame{};
    game_.number = ++gameCount_;
    std::string unused;
    setUpFen(game_.start, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", &unused);
    cur_ = game_.start;
    tagResult_ = RESULT_UNKNOWN;
    broken_ = false;
  }

  void fail(std::string message) {
    if (broken_) return;
    broken_ = true;
    error_ = {game_.number, line_, std::move(message)};
  }

  // A terminating result counts; without one the Result tag gives the game's result.
  void endGame(double result, bool terminated) {
    if (broken_) {
      out_.errors.push_back(std::move(error_));
    } else {
      game_.result = terminated ? result : tagResult_;
      out_.games.push_back(std::move(game_));
    }
    inGame_ = false;
    inMovetext_ = false;
  }

  void startMovetext() {
    if (!inGame_) beginGame();
    inMovetext_ = true;
  }

  // Moves i_ to `end`, counting the lines passed.
  void skipTo(std::size_t end) {
    for (; i_ < end; i_++)
      if (text_[i_] == '\n') line_++;
  }

  void skipLine() {
    const std::size_t end = text_.find('\n', i_);
    i_ = end == std::string_view::npos ? text_.size() : end;
  }

  void step() {
    const char c = text_[i_];
    if (c == '\n') {
      line_++;
      i_++;
    } else if (isBlank(c)) {
      i_++;
    } else if (c == '%' && (i_ == 0 || text_[i_ - 1] == '\n')) {
      skipLine();
    } else if (c == ';') {
      skipLine();
    } else if (c == '{') {
      if (!inGame_) beginGame();
      const std::size_t close = text_.find('}', i_);
      if (close == std::string_view::npos) {
        fail("comment not closed");
        skipTo(text_.size());
      } else {
        skipTo(close + 1);
      }
    } else if (c == '[') {
      if (inMovetext_) {
        if (depth_ > 0) fail("variation not closed");
        endGame(RESULT_UNKNOWN, false);
      }
      if (!inGame_) beginGame();
      readTag();
    } else if (c == '(') {
      startMovetext();
      depth_++;
      i_++;
    } else if (c == ')') {
      startMovetext();
      if (depth_ > 0) depth_--;
      else fail("')' without its '('");
      i_++;
    } else if (c == '$') {
      startMovetext();
      for (i_++; i_ < text_.size() && isDigit(text_[i_]); i_++) {
      }
    } else {
      std::size_t end = i_ + 1;
      while (end < text_.size() && !endsToken(text_[end])) end++;
      const std::string_view token = text_.substr(i_, end - i_);
      i_ = end;
      startMovetext();
      movetextToken(token);
    }
  }

  // [Name "value"] on one line; a broken tag breaks its game.
  void readTag() {
    std::size_t p = i_ + 1;
    auto skipSpaces = [&] {
      while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) p++;
    };
    skipSpaces();
    const std::size_t nameStart = p;
    while (p < text_.size() && !isBlank(text_[p]) && text_[p] != '"' && text_[p] != ']') p++;
    std::string name(text_.substr(nameStart, p - nameStart));
    skipSpaces();
    std::string value;
    bool ok = !name.empty() && p < text_.size() && text_[p] == '"';
    if (ok) {
      for (p++; p < text_.size() && text_[p] != '"' && text_[p] != '\n'; p++) {
        if (text_[p] == '\\' && p + 1 < text_.size() && (text_[p + 1] == '"' || text_[p + 1] == '\\')) p++;
        value += text_[p];
      }
      ok = p < text_.size() && text_[p] == '"';
      p++;
      skipSpaces();
      ok = ok && p < text_.size() && text_[p] == ']';
    }
    if (!ok) {
      fail("broken tag");
      skipLine();
      return;
    }
    i_ = p + 1;
    if (name == "FEN") {
      std::string problem;
      if (!setUpFen(game_.start, value, &problem)) fail(problem);
      cur_ = game_.start;
    } else if (name == "Result") {
      tagResult_ = resultOfText(value);
    }
    game_.tags.emplace_back(std::move(name), std::move(value));
  }

  void movetextToken(std::string_view t) {
    if (t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*") {
      if (depth_ == 0) endGame(resultOfText(t), true);
      return;
    }
    if (depth_ > 0 || broken_) return;

    // A move number, "12." or "12...", possibly glued to the move after it.
    std::size_t digits = 0;
    while (digits < t.size() && isDigit(t[digits])) digits++;
    if (digits == t.size()) return;
    if (digits > 0 && t[digits] == '.') {
      t.remove_prefix(digits);
      digits = 0;
    }
    if (digits == 0) {
      while (!t.empty() && t.front() == '.') t.remove_prefix(1);
      if (t.empty()) return;
    }
    if (annotationOnly(t)) return;

    const char* why = nullptr;
    const Move m = sanToMove(cur_, t, &why);
    if (m == 0) {
      fail(std::string(why) + " \"" + std::string(t.substr(0, 40)) + "\"");
      return;
    }
    game_.moves.push_back(m);
    Position next;
    playLegalMove(cur_, next, m);
    cur_ = next;
    cur_.prev = nullptr;
  }
};

}  // namespace

PgnText readPgn(std::string_view text) { return Reader(withoutByteOrderMark(text)).run(); }
