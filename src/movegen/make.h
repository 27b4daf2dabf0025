// make's code, inline, for the searches and perft's tree walks: they make every move of their
// loops through it, and with the code in their own loops the move's squares and kind are shared
// with the tests that follow, and no call saves and restores registers. Every other caller uses
// make() (movegen.h), which runs this same code out of line. Not part of the movegen interface.
#pragma once

#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "movegen/pawnsets.h"

// Phase weight by type: bishop 1, rook 2, queen 6.
constexpr int makePhaseWeight[8] = {0, 0, 0, 1, 2, 6, 0, 0};

// The rare ends of make, out of line (make.cpp): a move with no piece of the side to move on
// its from-square is logged and the child left a plain copy of the parent, sound for any later
// use; a capture with no piece on the to-square stops the program.
[[gnu::noinline, gnu::cold]] int refuseMove(const Position& parent, Position& child, Move m);
[[noreturn, gnu::cold]] void makeAssertionFailed(const char* expression, const char* source,
                                                 const char* function);
// The rook's part of castling m (make.cpp), after the king's move: the rook goes from its
// untouched square on the king's side (the corner in standard chess) to the f- or d-file. In
// Chess960 the king or the rook may already stand on its square. key comes without the old
// castling term; the result has the new one.
[[gnu::noinline]] std::uint64_t moveCastlingRook(const Position& parent, Position& child,
                                                 Move m, std::uint64_t key);

// psq + add - sub, lane by lane (the score pairs' arithmetic modulo 2^31). The 64-bit program
// adds, sets the end-game lane's top bit as a borrow for the subtraction (so that it cannot
// take from the middle-game lane), subtracts and clears both top bits once: four instructions
// where addPair and subPair take seven (three for a capture, add 0), and the result is the same
// pair.
inline ScorePair movePsq(ScorePair psq, ScorePair add, ScorePair sub) {
#if defined(__x86_64__)
  ScorePair s = psq + add;
  asm("btsq $31, %0" : "+r"(s) : : "cc");
  return (s - sub) & PAIR_MASK;
#else
  return add == 0 ? subPair(psq, sub) : subPair(addPair(psq, add), sub);
#endif
}

[[gnu::always_inline]] inline int makeInline(const Position& parent, Position& child, Move m) {
  nodeCount++;
  const int c = parent.ctm & 1, o = c ^ 1;
  const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
  const Bitboard F = squareBit(from), T = squareBit(to);

  // The moving piece's type, looked up first so that a move that cannot be made leaves the
  // child a plain copy of the parent, sound for any later use.
  int t = 0;
  if (m) {
    t = typeOn(parent.pieces[c], from);
    if (t == NO_PIECE) return refuseMove(parent, child, m);
  }

  // Copy the parent. The key is kept in a register and stored once at the end: read back
  // from the copy, it would wait for the copy's wide stores to complete.
  std::uint64_t key = parent.key;
  child = parent;
  child.prev = const_cast<Position*>(&parent);
  child.capturedPiece = 0;
  child.movedPiece = 0;
  child.last = m;

  // The old en-passant square leaves the key.
  if (parent.ep) {
    key ^= pieceKeys[1][0][lowBit(parent.ep)];
    child.ep = 0;
  }

  // Side to move.
  key ^= pieceKeys[0][0][0] ^ pieceKeys[0][0][1];

  // The null move changes nothing else.
  if (!m) {
    child.ctm++;
    child.incheck = 0;
    child.reversibleRun = 0;
    child.key = key;
    return 1;
  }

  // Move the piece. A pawn move (and below, a capture) starts a new run of records that
  // can repeat; any other move extends the parent's.
  child.movedPiece = t;
  child.reversibleRun = t == PAWN ? 1 : parent.reversibleRun + 1;
  // The pawn-and-king key and psq are read from the parent: read back from the copy, each
  // would wait for the wide store that wrote it.
  key ^= pieceKeys[c][t][from] ^ pieceKeys[c][t][to];
  child.pawnKingKey = parent.pawnKingKey ^ pawnKingKeys[c][t][from] ^ pawnKingKeys[c][t][to];
  child.psq = movePsq(parent.psq, pieceSquare[c][t][to], pieceSquare[c][t][from]);
  child.pieces[c][t] ^= F | T;
  child.pieces[c][0] ^= F | T;

  // Castling state: touch both squares. The key's castling term changes only when an
  // untouched first-rank square (a king's or a castling rook's; a FEN leaves no other one
  // untouched) is touched for the first time, which few moves do, so the term is recomputed
  // only then.
  const Bitboard castleBefore = child.moved & LAST_RANKS;
  child.moved |= F | T;

  // Castling, written as the king's move; the rook's part, being rare, is out of line.
  if (kind == KIND_CASTLE) {
    child.ctm++;
    child.key = moveCastlingRook(parent, child, m, key ^ castleTerm(castleBefore));
    return 1;
  }

  // The new castling term, then what the kind adds.
  if (const Bitboard castleAfter = child.moved & LAST_RANKS; castleAfter != castleBefore)
    key ^= castleTermChange(castleBefore, castleAfter);
  switch (kind) {
    case KIND_DOUBLE: {
      // The en-passant square is set only when an enemy pawn beside the pawn can take.
      const Bitboard beside = ((T << 1) & NOT_FILE_A) | ((T >> 1) & NOT_FILE_H);
      if (child.pieces[o][PAWN] & beside) {
        const int passed = (from + to) / 2;
        child.ep = squareBit(passed);
        key ^= pieceKeys[1][0][passed];
      }
      child.ctm++;
      child.key = key;
      return 1;
    }
    case KIND_EP: {
      const int cs = (from & 0x38) | (to & 7);
      const Bitboard C = squareBit(cs);
      key ^= pieceKeys[o][PAWN][cs];
      child.pawnKingKey ^= pawnKingKeys[o][PAWN][cs];
      child.pieces[o][PAWN] ^= C;
      child.pieces[o][0] ^= C;
      child.psq = movePsq(child.psq, 0, pieceSquare[o][PAWN][cs]);
      child.ctm++;
      child.key = key;
      return 1;
    }
    case KIND_PROMO_Q:
    case KIND_PROMO_N:
    case KIND_PROMO_R:
    case KIND_PROMO_B: {
      static constexpr int promoted[4] = {QUEEN, KNIGHT, ROOK, BISHOP};
      const int p = promoted[kind - KIND_PROMO_Q];
      key ^= pieceKeys[c][PAWN][to] ^ pieceKeys[c][p][to];
      child.pawnKingKey ^= pawnKingKeys[c][PAWN][to];
      child.pieces[c][PAWN] ^= T;
      child.pieces[c][p] ^= T;
      child.psq = movePsq(child.psq, pieceSquare[c][p][to], pieceSquare[c][PAWN][to]);
      child.phase += makePhaseWeight[p];
      break;
    }
    default:
      break;
  }

  // Capture on the to-square (ordinary moves and promotions).
  if (child.pieces[o][0] & T) {
    const int u = typeOn(child.pieces[o], to);
    if (u == NO_PIECE) makeAssertionFailed("ty != 7", "gen", "make");
    if (u == KING) logMessage("ERROR: king capture here\n");
    key ^= pieceKeys[o][u][to];
    child.pawnKingKey ^= pawnKingKeys[o][u][to];
    child.psq = movePsq(child.psq, 0, pieceSquare[o][u][to]);
    child.pieces[o][u] ^= T;
    child.pieces[o][0] ^= T;
    child.capturedPiece = u;
    child.reversibleRun = 1;
    child.phase -= makePhaseWeight[u];
  }

  // The other side is to move.
  child.ctm++;
  child.key = key;
  return 1;
}
