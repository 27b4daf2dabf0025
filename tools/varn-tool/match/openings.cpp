#include "tools/varn-tool/match/openings.h"

#include <cstring>
#include <string>

#include "board/board.h"
#include "tools/varn-tool/chess/chess.h"

namespace {

std::vector<std::string_view> splitBlanks(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool isNumber(std::string_view s, int low, int high) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v >= low && v <= high;
}

// Checks the four or six FEN fields strictly (readFen itself accepts anything) and reads
// them into pos. Returns the problem, or null.
const char* readStrictFen(const std::vector<std::string_view>& f, Position& pos, std::string& fen) {
  const std::string_view board = f[0];
  int rank = 0, file = 0;
  for (char c : board) {
    if (c == '/') {
      if (file != 8) return "a rank of the board does not have 8 squares";
      ++rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (std::string_view("PNBRQKpnbrqk").find(c) != std::string_view::npos) {
      ++file;
    } else {
      return "the board holds a character that is no piece";
    }
    if (file > 8) return "a rank of the board does not have 8 squares";
  }
  if (rank != 7 || file != 8) return "the board does not have 8 ranks of 8 squares";
  if (f[1] != "w" && f[1] != "b") return "the side to move is neither w nor b";
  // With chess960 on, file letters too (Shredder-FEN and X-FEN).
  const std::string_view letters = chess960 ? "KQkqABCDEFGHabcdefgh" : "KQkq";
  if (f[2] != "-") {
    if (f[2].size() > 4) return chess960 ? "the castling field is not - or up to four castling letters"
                                         : "the castling field is not - or some of KQkq";
    for (char c : f[2])
      if (letters.find(c) == std::string_view::npos)
        return chess960 ? "the castling field is not - or up to four castling letters"
                        : "the castling field is not - or some of KQkq";
  }
  if (f[3] != "-" && (f[3].size() != 2 || f[3][0] < 'a' || f[3][0] > 'h' || (f[3][1] != '3' && f[3][1] != '6')))
    return "the en-passant field is not - or a square on the third or sixth rank";
  if (f.size() == 6 && (!isNumber(f[4], 0, 999) || !isNumber(f[5], 1, 9999)))
    return "the move counters are not numbers";

  fen.clear();
  for (int i = 0; i < 4; ++i) fen += std::string(f[i]) + ' ';
  fen += f.size() == 6 ? std::string(f[4]) + ' ' + std::string(f[5]) : std::string("0 1");
  readFen(pos, fen.c_str());
  if (const char* problem = positionProblem(pos)) return problem;

  // A castling right needs the king and that rook on their first squares. In Chess960 every
  // letter must have given a right, and the FEN is kept with the field in X-FEN.
  if (chess960) {
    char field[8];
    writeCastling(pos, field);
    if ((f[2] == "-") != (field[0] == '-') || (f[2] != "-" && f[2].size() != std::strlen(field)))
      return "a castling right without the king and rook on their squares";
    fen.replace(f[0].size() + f[1].size() + 2, f[2].size(), field);
    return nullptr;
  }
  for (char c : f[2]) {
    if (c == '-') break;
    const int colour = c == 'K' || c == 'Q' ? WHITE : BLACK;
    const int base = colour == WHITE ? 0 : 56;
    const int rook = base + (c == 'K' || c == 'k' ? 7 : 0);
    if (!(pos.pieces[colour][KING] & squareBit(base + 4)) || !(pos.pieces[colour][ROOK] & squareBit(rook)))
      return "a castling right without the king and rook on their squares";
  }
  return nullptr;
}

// One line without its comment; false with message set when it is not a usable opening.
bool readLine(std::string_view text, Opening& o, std::string& message) {
  std::vector<std::string_view> tokens = splitBlanks(text);
  Position pos{};
  std::size_t first = 0;
  int quiet = 0;  // plies without a capture or pawn move, from the FEN's count on
  if (tokens[0].find('/') != std::string_view::npos) {
    std::size_t fields = 1;
    while (fields < tokens.size() && fields < 6 && tokens[fields] != "moves") ++fields;
    if (fields != 4 && fields != 6) {
      message = "a FEN needs four or six fields";
      return false;
    }
    const std::vector<std::string_view> f(tokens.begin(), tokens.begin() + long(fields));
    if (const char* problem = readStrictFen(f, pos, o.fen)) {
      message = std::string("bad FEN: ") + problem;
      return false;
    }
    if (fields == 6) quiet = std::stoi(std::string(f[4]));
    first = fields;
    if (first < tokens.size()) {
      if (tokens[first] != "moves") {
        message = "after the FEN only \"moves\" and a move list may follow";
        return false;
      }
      ++first;
    }
  } else {
    readFen(pos, START_FEN);
  }
  if (tokens.size() - first > std::size_t(OPENING_MAX_PLIES)) {
    message = "more than " + std::to_string(OPENING_MAX_PLIES) + " moves";
    return false;
  }
  // The positions of the opening, for the repetition rule.
  std::vector<Position> line{pos};
  for (std::size_t i = first; i < tokens.size(); ++i) {
    const std::string move(tokens[i]);
    Position next;
    // The move reader sees a C string: a NUL byte would hide the rest of the token.
    const Move m = move.size() > 5 || move.find('\0') != std::string::npos ? 0 : legalMoveOfText(line.back(), move.c_str());
    if (m == 0 || !playMove(line.back(), next, m)) {
      message = "move " + std::to_string(i - first + 1) + " (\"" + move.substr(0, 12) + "\") is not legal";
      return false;
    }
    next.prev = nullptr;
    quiet = quietAfter(quiet, next, m);
    line.push_back(next);
    o.moves.push_back(move);
  }
  // The match runner would end a game from here at once.
  switch (rulesVerdict(line.data(), int(line.size()) - 1, quiet)) {
    case Verdict::Playing: return true;
    case Verdict::Mate: message = "the game is already over: mate"; break;
    case Verdict::Stalemate: message = "the game is already over: stalemate"; break;
    case Verdict::Repetition: message = "the game is already over: the position has occurred three times"; break;
    case Verdict::FiftyMoves: message = "the game is already over: fifty moves without a capture or pawn move"; break;
    case Verdict::DeadPosition: message = "the game is already over: neither side can mate"; break;
  }
  return false;
}

}  // namespace

OpeningSet readOpenings(std::string_view text) {
  text = withoutByteOrderMark(text);
  OpeningSet set;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    if (splitBlanks(line).empty()) continue;
    Opening o;
    o.line = number;
    std::string message;
    if (readLine(line, o, message))
      set.openings.push_back(std::move(o));
    else
      set.errors.push_back({number, message});
  }
  return set;
}
