// Move text in coordinate notation, principal variations as one line, and the position
// diagram of the log.
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/diagram.h"
#include "driver/driver.h"

char bestMoveText[8] = "0000";

namespace {

// The text of m, castling written king-takes-rook with the rook's square taken from pos when
// pos is given and chess960 is on.
void writeMoveText(const Position* pos, Move m, char* out) {
  if (m == 0) {
    std::strcpy(out, "null");
    return;
  }
  static const char promotionLetters[] = "qnrb";  // kinds 4..7
  int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
  if (kind == KIND_CASTLE && pos) to = castlingRook(*pos, from, to);
  out[0] = char('a' + (from & 7));
  out[1] = char('1' + (from >> 3));
  out[2] = char('a' + (to & 7));
  out[3] = char('1' + (to >> 3));
  int n = 4;
  if (kind >= KIND_PROMO_Q) out[n++] = promotionLetters[kind - KIND_PROMO_Q];
  out[n] = 0;
}

}  // namespace

void moveToText(Move m, char* out) { writeMoveText(chess960 ? &gameHistory[0] : nullptr, m, out); }

void moveToText(const Position& pos, Move m, char* out) {
  writeMoveText(chess960 ? &pos : nullptr, m, out);
}

void pvToText(const Move* pv, char* out) {
  // 64 moves of up to 5 characters and a blank each would need 385 bytes with the end
  // mark; the output stops short of a move that would not fit into 384.
  constexpr int OUT_SIZE = 384;
  // Stays in place when the variation is empty; otherwise the first move replaces it.
  std::strcpy(bestMoveText, "ZZZZ");
  int n = 0;
  out[0] = 0;
  for (int i = 0; i < 64 && pv[i]; i++) {
    char text[8];
    moveToText(pv[i], text);
    int len = int(std::strlen(text));
    // The 1 is for the blank, and >= keeps a byte for the end mark. After 63 promotions n is 378,
    // and 378 + 5 + 1 reaches 384, so a 64th is dropped.
    if (n + len + 1 >= OUT_SIZE) break;
    std::memcpy(out + n, text, len);
    n += len;
    out[n++] = ' ';
    out[n] = 0;
    if (i == 0) std::strcpy(bestMoveText, text);
  }
}

void logDiagram(const Position& pos) {
  if (FILE* log = logStream()) writeDiagram(pos, log);
}

void writeDiagram(const Position& pos, FILE* log) {
  static const char whiteLetters[] = "-^NBRQK";
  static const char blackLetters[] = "-vnbrqk";

  char lastText[8], prevText[8];
  moveToText(pos.last, lastText);
  if (pos.prev)
    moveToText(pos.prev->last, prevText);
  else
    std::strcpy(prevText, "N/A");

  // A Chess960 set-up's rights in X-FEN letters.
  char rights[5];
  if (chess960SetUp(pos.moved)) {
    writeCastling(pos, rights);
  } else {
    int n = 0;
    if (!(pos.moved & 0x90)) rights[n++] = 'K';
    if (!(pos.moved & 0x11)) rights[n++] = 'Q';
    if (!(pos.moved & 0x9000000000000000ULL)) rights[n++] = 'k';
    if (!(pos.moved & 0x1100000000000000ULL)) rights[n++] = 'q';
    if (!n) rights[n++] = '-';
    rights[n] = 0;
  }

  std::fprintf(log, "\n-----[ CTM = %d   INCHECK = %d   last: %s %s   rights: %s]-----", pos.ctm,
               pos.incheck, prevText, lastText, rights);
  for (int k = 0; k < 64; k++) {
    Bitboard b = squareBit(k ^ 56);
    char letter = '-';
    for (int t = PAWN; t <= KING; t++)
      if (pos.pieces[WHITE][t] & b) {
        letter = whiteLetters[t];
        break;
      }
    if (letter == '-')
      for (int t = PAWN; t <= KING; t++)
        if (pos.pieces[BLACK][t] & b) {
          letter = blackLetters[t];
          break;
        }
    if ((k & 7) == 0) std::fputc('\n', log);
    std::fprintf(log, " %c", letter);
  }
  std::fputs("\n\n", log);
  std::fflush(log);
}
