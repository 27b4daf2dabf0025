// FEN reading and writing. The reader is lenient (four fields are enough, the move counters
// are never read) and never looks past the end of its text; the writer emits the board and
// the side to move only.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"

const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

namespace {

constexpr int FEN_COPY_LENGTH = 254;  // longer input is cut here

int pieceOfLetter(char ch, int& colour) {
  static const char letters[] = "PNBRQKpnbrqk";
  for (int i = 0; i < 12; i++)
    if (ch == letters[i]) {
      colour = i / 6;
      return i % 6 + 1;
    }
  return 0;
}

// The squares beside s on its rank, without wrapping round the board edge.
inline Bitboard besideSquares(int s) {
  Bitboard b = squareBit(s);
  return ((b << 1) & NOT_FILE_A) | ((b >> 1) & NOT_FILE_H);
}

// The en-passant field, text pointing at its first character. Sets `last` to the double
// step it implies and, when a pawn of the side to move can really take, `ep` and its key.
// A field that does not describe a double step just made by the side not to move (rank 3
// with black to move or rank 6 with white to move, the pawn standing on its fourth or fifth
// rank, the square passed over empty) is ignored: `ep` and `last` stay 0. Such a field would
// otherwise let an en-passant capture remove a pawn that is not there or land on a piece.
void readEnPassant(Position& pos, const char* text) {
  char fileChar = text[0];
  if (fileChar < 'a' || fileChar > 'h') return;
  char rankChar = text[1];
  int file = fileChar - 'a';
  int c = pos.ctm & 1;
  int from, to, target;
  if (rankChar == '3' && c == BLACK) {
    from = file + 8;
    to = file + 24;
    target = file + 16;
  } else if (rankChar == '6' && c == WHITE) {
    from = file + 48;
    to = file + 32;
    target = file + 40;
  } else {
    return;
  }
  if (!(pos.pieces[c ^ 1][PAWN] & squareBit(to)) || (occupied(pos) & squareBit(target))) return;
  pos.last = makeMove(from, to);
  if (pos.pieces[c][PAWN] & besideSquares(to)) {
    pos.ep = squareBit(target);
    pos.key ^= pieceKeys[1][0][target];
  }
}

// The Chess960 castling field, from p up to the next blank. A letter names a rook of its
// colour on that colour's first rank: a file letter ("A".."H" white, "a".."h" black) the rook
// on that file, "K"/"k" the outermost rook on the h-side of the king, "Q"/"q" the outermost
// on its a-side. A right counts only when the king stands on its first rank between the
// corners and the rook is there; a later letter for the same side replaces an earlier one.
// The king's square and the rooks' squares of the rights become untouched.
const char* readChess960Castling(Position& pos, const char* p) {
  int rook[2][2] = {{-1, -1}, {-1, -1}};  // [colour][0 h-side, 1 a-side]: the rook's square
  for (; *p && *p != ' '; p++) {
    const char ch = *p;
    const int c = (ch >= 'a' && ch <= 'z') ? BLACK : WHITE;
    const char upper = char(c == BLACK ? ch - 'a' + 'A' : ch);
    const int base = c == BLACK ? 56 : 0;
    const Bitboard rank = Bitboard(0xff) << base;
    const Bitboard kb = pos.pieces[c][KING] & rank & ~(squareBit(base) | squareBit(base + 7));
    if (!kb || (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H'))) continue;
    const int k = lowBit(kb);
    const Bitboard above = rank & ~((squareBit(k) << 1) - 1), below = rank & (squareBit(k) - 1);
    const Bitboard rooks = pos.pieces[c][ROOK];
    int r = -1;
    if (upper == 'K') {
      for (Bitboard b = rooks & above; b;) r = popLowBit(b);  // the highest
    } else if (upper == 'Q') {
      if (rooks & below) r = lowBit(rooks & below);
    } else if (rooks & squareBit(base + (upper - 'A'))) {
      r = base + (upper - 'A');
    }
    if (r >= 0 && r != k) rook[c][r > k ? 0 : 1] = r;
  }
  for (int c = 0; c < 2; c++)
    for (int side = 0; side < 2; side++)
      if (rook[c][side] >= 0)
        pos.moved &= ~(squareBit(rook[c][side]) | pos.pieces[c][KING]);
  return p;
}

}  // namespace

void readFen(Position& pos, const char* text) {
  if (!text || !*text) text = START_FEN;
  char fen[FEN_COPY_LENGTH + 1];
  std::strncpy(fen, text, FEN_COPY_LENGTH);
  fen[FEN_COPY_LENGTH] = 0;

  pos.prev = nullptr;
  pos.moved = LAST_RANKS;
  pos.ep = 0;
  pos.last = 0;
  pos.ctm = -1;
  pos.movedPiece = 0;
  pos.capturedPiece = 0;
  for (int c = 0; c < 2; c++)
    for (int t = 0; t < 7; t++) pos.pieces[c][t] = 0;

  // Board field: a8 first (square k ^ 56). A digit skips squares, "/" pads a short rank,
  // any other character fills one square with nothing.
  const char* p = fen;
  int k = 0;
  for (; *p && *p != ' '; p++) {
    char ch = *p;
    int colour;
    if (ch >= '0' && ch <= '9') {
      k += ch - '0';
    } else if (ch == '/') {
      k = (k + 7) & ~7;
    } else if (int t = pieceOfLetter(ch, colour)) {
      if (k < 64) pos.pieces[colour][t] |= squareBit(k ^ 56);
      k++;
    } else {
      k++;
    }
  }
  for (int c = 0; c < 2; c++)
    for (int t = PAWN; t <= KING; t++) pos.pieces[c][0] |= pos.pieces[c][t];

  // Side to move: the character right after the blank that ends the board field.
  char side = *p ? p[1] : 0;
  if (side == 'w') {
    pos.ctm = 0;
  } else if (side == 'b') {
    pos.ctm = 1;
  } else {
    std::fprintf(stderr, "Error in ctm for fen \"%s\"", fen);
    std::exit(1);
  }
  p += 2;

  // Castling field: two characters after the side letter (one blank assumed), up to the
  // next blank. Letters other than KQkq are ignored (with chess960 on: see above).
  if (*p && chess960) {
    p = readChess960Castling(pos, p + 1);
  } else if (*p) {
    p++;
    for (; *p && *p != ' '; p++) {
      switch (*p) {
        case 'K': pos.moved &= ~Bitboard(0x90); break;
        case 'Q': pos.moved &= ~Bitboard(0x11); break;
        case 'k': pos.moved &= ~Bitboard(0x9000000000000000ULL); break;
        case 'q': pos.moved &= ~Bitboard(0x1100000000000000ULL); break;
        default: break;
      }
    }
  }

  // A record without a king of the side to move cannot be in check; kingInCheckByMap needs
  // the king's square.
  int c = pos.ctm & 1;
  pos.incheck = pos.pieces[c][KING] ? kingInCheckByMap(pos, c) : 0;
  pos.key = computeKey(pos);
  pos.pawnKingKey = computePawnKingKey(pos);

  while (*p == ' ') p++;
  if (*p && *p != '-') readEnPassant(pos, p);
  // The en-passant field gives the record the pawn's double step as its last move: a later
  // position may repeat this one, but none before it.
  pos.reversibleRun = pos.last != 0 ? 1 : 0;
}

void writeFen(const Position& pos, char* out) {
  static const char whiteLetters[] = "-PNBRQK";
  static const char blackLetters[] = "-pnbrqk";
  char* o = out;
  int empty = 0;
  for (int k = 0; k < 64; k++) {
    Bitboard b = squareBit(k ^ 56);
    char letter = 0;
    for (int t = PAWN; t <= KING && !letter; t++) {
      if (pos.pieces[WHITE][t] & b)
        letter = whiteLetters[t];
      else if (pos.pieces[BLACK][t] & b)
        letter = blackLetters[t];
    }
    if (letter) {
      if (empty) *o++ = char('0' + empty);
      empty = 0;
      *o++ = letter;
    } else {
      empty++;
    }
    if ((k & 7) == 7) {
      if (empty) *o++ = char('0' + empty);
      empty = 0;
      if (k != 63) *o++ = '/';
    }
  }
  std::strcpy(o, (pos.ctm & 1) ? " b - -" : " w - -");
}

void writeCastling(const Position& pos, char* out) {
  int n = 0;
  for (int c = 0; c < 2; c++) {
    const int base = c == BLACK ? 56 : 0;
    const Bitboard rank = Bitboard(0xff) << base, untouched = ~pos.moved & rank;
    const Bitboard kb = pos.pieces[c][KING] & untouched;
    if (!kb) continue;
    const int k = lowBit(kb);
    const Bitboard rooks = pos.pieces[c][ROOK] & rank;
    // The h-side right first, then the a-side one, as in KQkq.
    for (int side = 0; side < 2; side++) {
      const int to = base + (side == 0 ? 6 : 2);
      const int r = castlingRook(pos, k, to);
      if (!(untouched & rooks & squareBit(r)) || (side == 0) != (r > k)) continue;
      // The outermost rook on its side is named by K or Q, another one by its file.
      const Bitboard beyond =
          side == 0 ? rank & ~((squareBit(r) << 1) - 1) : rank & (squareBit(r) - 1);
      const char letter = (rooks & beyond) ? char('A' + (r & 7)) : (side == 0 ? 'K' : 'Q');
      out[n++] = c == BLACK ? char(letter - 'A' + 'a') : letter;
    }
  }
  if (!n) out[n++] = '-';
  out[n] = 0;
}
