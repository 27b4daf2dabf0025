// Standard algebraic notation against the engine's legal moves, and outside FENs checked.
#include "tools/varn-tool/chess/sanread.h"

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "tools/varn-tool/chess/rules.h"

namespace {

int pieceTypeAt(const Position& pos, int colour, int square) {
  const Bitboard b = squareBit(square);
  for (int t = PAWN; t <= KING; t++)
    if (pos.pieces[colour][t] & b) return t;
  return 0;
}

int pieceOfLetter(char c) {
  switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    case 'P': return PAWN;
    default: return 0;
  }
}

// The promotion kind of a letter, upper or lower case; 0 when it names no promotion piece.
int promotionKind(char c) {
  switch (c) {
    case 'Q': case 'q': return KIND_PROMO_Q;
    case 'N': case 'n': return KIND_PROMO_N;
    case 'R': case 'r': return KIND_PROMO_R;
    case 'B': case 'b': return KIND_PROMO_B;
    default: return 0;
  }
}

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// Removes what annotates a move without naming it: check and mate signs, the marks
// "!", "?" and their pairs, and an en-passant suffix "e.p." or "ep".
std::string_view stripSuffixes(std::string_view s) {
  for (;;) {
    const std::size_t before = s.size();
    while (!s.empty() && (s.back() == '+' || s.back() == '#' || s.back() == '!' || s.back() == '?'))
      s.remove_suffix(1);
    if (s.size() > 4 && s.substr(s.size() - 4) == "e.p.") s.remove_suffix(4);
    else if (s.size() > 2 && s.substr(s.size() - 2) == "ep" && isRank(s[s.size() - 3])) s.remove_suffix(2);
    if (s.size() == before) return s;
  }
}

Move castlingMove(const Position& pos, bool kingSide, const char** error) {
  Move moves[256];
  const int n = legalMoves(pos, moves);
  for (int i = 0; i < n; i++)
    if (moveKind(moves[i]) == KIND_CASTLE && (moveTo(moves[i]) & 7) == (kingSide ? 6 : 2)) return moves[i];
  *error = "castling is not legal here";
  return 0;
}

}  // namespace

void playLegalMove(const Position& cur, Position& next, Move m) {
  make(cur, next, m);
  next.incheck = kingInCheck(next, sideToMove(next));
}

Move sanToMove(const Position& pos, std::string_view san, const char** error) {
  std::string_view s = stripSuffixes(san);
  if (s.empty()) {
    *error = "empty move";
    return 0;
  }
  if (s == "O-O" || s == "0-0") return castlingMove(pos, true, error);
  if (s == "O-O-O" || s == "0-0-0") return castlingMove(pos, false, error);

  int type = pieceOfLetter(s[0]);
  const bool lettered = type != 0;
  if (lettered) s.remove_prefix(1);
  else type = PAWN;

  // A promotion piece at the end: after '=' or straight after the rank of the square.
  int promotion = 0;
  if (s.size() >= 3 && promotionKind(s.back()) && (s[s.size() - 2] == '=' || isRank(s[s.size() - 2]))) {
    promotion = promotionKind(s.back());
    s.remove_suffix(s[s.size() - 2] == '=' ? 2 : 1);
  }

  // What is left: an optional from-file and from-rank, capture or dash signs, the square.
  char body[8];
  int len = 0;
  for (char c : s) {
    if (c == 'x' || c == ':' || c == '-') continue;
    if (len == 4) {
      *error = "not a move";
      return 0;
    }
    body[len++] = c;
  }
  if (len < 2 || !isFile(body[len - 2]) || !isRank(body[len - 1])) {
    *error = "not a move";
    return 0;
  }
  const int to = (body[len - 2] - 'a') + 8 * (body[len - 1] - '1');
  int fromFile = -1, fromRank = -1;
  int k = 0;
  if (k < len - 2 && isFile(body[k])) fromFile = body[k++] - 'a';
  if (k < len - 2 && isRank(body[k])) fromRank = body[k++] - '1';
  if (k != len - 2) {
    *error = "not a move";
    return 0;
  }
  // Long notation without a piece letter ("g1f3") names the piece by its square alone.
  const bool anyPiece = !lettered && fromFile >= 0 && fromRank >= 0;

  Move moves[256];
  const int n = legalMoves(pos, moves);
  Move found = 0;
  int matches = 0;
  bool promotionMissing = false;
  for (int i = 0; i < n; i++) {
    const Move m = moves[i];
    const int from = moveFrom(m);
    if (moveTo(m) != to) continue;
    if (fromFile >= 0 && (from & 7) != fromFile) continue;
    if (fromRank >= 0 && (from >> 3) != fromRank) continue;
    if (!anyPiece && pieceTypeAt(pos, sideToMove(pos), from) != type) continue;
    const int kind = moveKind(m) >= KIND_PROMO_Q ? moveKind(m) : 0;
    if (kind != promotion) {
      promotionMissing |= kind != 0 && promotion == 0;
      continue;
    }
    found = m;
    matches++;
  }
  if (matches == 1) return found;
  *error = matches > 1 ? "ambiguous move" : promotionMissing ? "promotion piece missing" : "illegal move";
  return 0;
}

bool setUpFen(Position& pos, std::string_view fen, std::string* error) {
  while (!fen.empty() && (fen.front() == ' ' || fen.front() == '\t')) fen.remove_prefix(1);
  while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\t' || fen.back() == '\r')) fen.remove_suffix(1);
  // The engine's reader takes the letter right after the first blank as the side to move
  // and reads at most 254 characters: both are checked here, where a bad FEN is the
  // reader's error and not the end of the program.
  const std::size_t blank = fen.find(' ');
  if (fen.find('\0') != std::string_view::npos || blank == std::string_view::npos || blank > 200 ||
      blank + 1 >= fen.size() || (fen[blank + 1] != 'w' && fen[blank + 1] != 'b') ||
      (blank + 2 < fen.size() && fen[blank + 2] != ' ')) {
    *error = "FEN without a board and a side to move";
    return false;
  }
  const std::string copy(fen.substr(0, 254));
  readFen(pos, copy.c_str());
  if (const char* problem = positionProblem(pos)) {
    *error = std::string("FEN of an impossible position: ") + problem;
    return false;
  }
  pos.psq = computePsq(pos);
  pos.phase = computePhase(pos);
  return true;
}
