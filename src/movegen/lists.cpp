// Move list generators: the pseudo-legal moves of one kind for the side to move, written into
// the caller's array in a fixed order (ascending squares; sliders along their lines in the
// order diagonal, antidiagonal, file, rank). The staged generator's sort is stable, so this
// order decides which of two equally keyed moves is tried first.
//
// Callers provide 256 entries. No legal position has that many pseudo-legal moves, but a set-up
// may hold any number of queens, so every list stops writing at 256 entries.
#include <type_traits>

#include "movegen/movegen.h"
#include "movegen/orderkeys.h"
#include "movegen/pawnsets.h"

namespace {

constexpr int LIST_LIMIT = 256;
constexpr Bitboard INNER_SQUARES = 0x007e7e7e7e7e7e00ULL;  // b2-g7

// What a list writes for each move: the move alone, or (KeyedEntries) the staged generator's
// entry with its ordering key. The generators name the type that moves before each group of
// moves (mover); only the keyed entries use it, to key captures without a type lookup.
struct PlainEntries {
  Move entry(Move m, int, int) const { return m; }
  void mover(int) {}
};

// The keyed lists: the captures (every ordinary move of which takes a piece), the captures
// and checks (quiet moves as well), and the evasions (quiet moves, the table move and the
// killers keyed as well).
enum KeyedForm { KEYED_CAPTURES, KEYED_CAPTURES_CHECKS, KEYED_EVASIONS };

struct KillerMoves {
  Move hashMove = 0, firstKiller = 0, secondKiller = 0;
};
struct NoKillerMoves {};

template <KeyedForm Form>
struct KeyedEntries : std::conditional_t<Form == KEYED_EVASIONS, KillerMoves, NoKillerMoves> {
  static constexpr bool Killers = Form == KEYED_EVASIONS;
  TypeBits theirs;
  // The mover's part of a capture's entry: captureKey(victim, mover) << 16 is
  // (victim << 20) - (mover << 17), and the second term is the same for the whole group.
  int moverTerm = 0;
  KeyedEntries(const Position& pos) : theirs(pos, sideToMove(pos) ^ 1) {}
  std::int32_t entry(Move m, int to, int kind) const {
    if (kind == KIND_EP) return withKey(m, KEY_EN_PASSANT);
    if constexpr (Killers) {
      if (m == this->hashMove) return withKey(m, KEY_TABLE_MOVE);
    }
    if (kind >= KIND_PROMO_Q) return withKey(m, KEY_PROMOTION);
    const int victim = theirs.on(to);
    if (Form == KEYED_CAPTURES || victim) return ((victim << 20) + moverTerm) | m;
    if constexpr (Killers) {
      if (m == this->firstKiller) return withKey(m, KEY_FIRST_KILLER);
      if (m == this->secondKiller) return withKey(m, KEY_SECOND_KILLER);
    }
    return m;
  }
  void mover(int type) { moverTerm = -(type << 17); }
};
static_assert((PAWN << 20) - (KING << 17) == captureKey(PAWN, KING) << 16);

template <class Entries>
struct MoveList {
  Move* p;
  Move* end;
  Entries entries;
  void add(int from, int to, int kind = KIND_NORMAL) {
    if (p < end) *p++ = entries.entry(makeMove(from, to, kind), to, kind);
  }
  void mover(int type) { entries.mover(type); }
  // A promotion: queen only for the search's lists, all four for the complete list.
  void addPromotions(int from, int to, bool under) {
    add(from, to, KIND_PROMO_Q);
    if (under) {
      add(from, to, KIND_PROMO_N);
      add(from, to, KIND_PROMO_R);
      add(from, to, KIND_PROMO_B);
    }
  }
  void addSet(int from, Bitboard targets) {
    forEachSquare(targets, [&](int to) { add(from, to); });
  }
  // The squares of one line list of from (ascending) that lie in allowed; the line's
  // attack set holds the same squares as its list, and is cheaper to walk.
  void addLine(int d, int from, Bitboard occ, Bitboard allowed) {
    addSet(from, lineAttack(d, from, occ) & allowed);
  }
  void addLines(int first, int last, int from, Bitboard occ, Bitboard allowed) {
    for (int d = first; d <= last; d++) addLine(d, from, occ, allowed);
  }
  // addLine for the lists whose allowed squares many lines miss (captures, a bishop's captures
  // and checks): nothing where the whole line (its mask, every square a slider on from could
  // reach on an empty board) holds no allowed square, which one test finds without the lookup.
  void addLineIfAny(int d, int from, Bitboard occ, Bitboard allowed) {
    if (lineMask[d][from] & allowed) addLine(d, from, occ, allowed);
  }
};

using PlainList = MoveList<PlainEntries>;

PlainList listAt(Move* out) { return PlainList{out, out + LIST_LIMIT, {}}; }
template <KeyedForm Form>
MoveList<KeyedEntries<Form>> keyedListAt(const Position& pos, std::int32_t* out) {
  return MoveList<KeyedEntries<Form>>{out, out + LIST_LIMIT, KeyedEntries<Form>(pos)};
}
template <class List>
int countOf(const List& l, const Move* out) { return int(l.p - out); }

// A queen or the other slider type, for the loops that walk both together.
inline int sliderOn(const Bitboard* mine, int from, int other) {
  return (mine[QUEEN] & squareBit(from)) ? QUEEN : other;
}

// Signed step of a pawn towards the opponent.
inline int forward(int c) { return c == WHITE ? 8 : -8; }

// Pawn captures towards the a-file (white +7, black -9), then towards the h-file (white +9,
// black -7), each by ascending destination: onto enemy pieces and the en-passant square.
template <class List>
void addPawnCaptures(const Position& pos, int c, List& l, bool under) {
  const Bitboard pawns = pos.pieces[c][PAWN];
  const Bitboard targets = pos.pieces[c ^ 1][ALL] | pos.ep;
  const Bitboard towardsA = pawns & NOT_FILE_A, towardsH = pawns & NOT_FILE_H;
  // One direction's captures, the pawns' set already moved onto their targets. Written out
  // for each direction: the list stages keep their loops unrolled by hand, and a loop over
  // the two would keep both sets and steps in arrays on the stack.
  const auto capturesBy = [&](Bitboard moved, int delta) {
    forEachSquare(moved & targets, [&](int to) {
      const int from = to - delta;
      if (squareBit(to) & pos.ep) l.add(from, to, KIND_EP);
      else if (squareBit(to) & LAST_RANKS) l.addPromotions(from, to, under);
      else l.add(from, to);
    });
  };
  l.mover(PAWN);
  if (c == WHITE) {
    capturesBy(towardsA << 7, 7);
    capturesBy(towardsH << 9, 9);
  } else {
    capturesBy(towardsA >> 9, -9);
    capturesBy(towardsH >> 7, -7);
  }
}

// Pawn steps onto an empty square of the last rank, by ascending destination.
template <class List>
void addPromotionSteps(const Position& pos, int c, List& l, bool under) {
  const Bitboard empty = ~occupied(pos);
  forEachSquare(pawnStep(c, pos.pieces[c][PAWN]) & empty & LAST_RANKS, [&](int to) {
    l.addPromotions(to - forward(c), to, under);
  });
}

template <class List>
void addPawnPushes(const Position& pos, int c, List& l) {
  const Bitboard empty = ~occupied(pos);
  forEachSquare(pawnStep(c, pos.pieces[c][PAWN] & ~relativeRank[6][c]) & empty, [&](int to) {
    l.add(to - forward(c), to);
  });
}

template <class List>
void addDoubleSteps(const Position& pos, int c, List& l) {
  const Bitboard empty = ~occupied(pos);
  const Bitboard once = pawnStep(c, pos.pieces[c][PAWN] & relativeRank[1][c]) & empty;
  forEachSquare(pawnStep(c, once) & empty, [&](int to) {
    l.add(to - 2 * forward(c), to, KIND_DOUBLE);
  });
}

// Chess960 castling of colour c (first rank at base): for the h-side, then the a-side, the
// king on its untouched square and a rook on an untouched square of that side; every square
// the king or the rook crosses or lands on empty but for the two of them, and none of the
// king's squares, from its own to the one it lands on, attacked. One check is not seen here:
// the castling rook itself may stand between the king's landing square and an enemy rook or
// queen on the rank (king d1 to c1, rook b1 to d1, a black rook on a1); the legality test
// after make, which every king move gets, finds it.
template <class List>
[[gnu::noinline]] void addChess960Castling(const Position& pos, int c, int base, List& l) {
  const Bitboard rank = Bitboard(0xff) << base, untouched = ~pos.moved & rank;
  const Bitboard kb = pos.pieces[c][KING] & untouched;
  if (!kb) return;
  const int k = lowBit(kb);
  const Bitboard rooks = pos.pieces[c][ROOK] & untouched, occ = occupied(pos);
  Bitboard attacked = 0;
  bool mapped = false;
  for (int side = 0; side < 2; side++) {
    const int kt = base + (side == 0 ? 6 : 2), rt = base + (side == 0 ? 5 : 3);
    const int r = castlingRook(pos, k, kt);
    if (!(rooks & squareBit(r)) || (side == 0) != (r > k)) continue;
    const Bitboard kingPath = between[k][kt] | squareBit(kt) | squareBit(k);
    const Bitboard crossed =
        (kingPath | between[r][rt] | squareBit(rt)) & ~(squareBit(k) | squareBit(r));
    if (occ & crossed) continue;
    if (!mapped) {
      attacked = attackedBy(pos, c ^ 1);
      mapped = true;
    }
    if (!(attacked & kingPath)) l.add(k, kt, KIND_CASTLE);
  }
}

// Castling needs the king and the rook on their squares as well as untouched squares: a
// set-up may name a right whose pieces are not there, and making such a move would conjure
// a rook out of nothing. A first rank with untouched squares other than the corners and the
// king's square is a Chess960 set-up; a standard one never has them.
template <class List>
void addCastling(const Position& pos, int colour, List& l) {
  int fctm = colour;
  int base = 0;
  if (fctm != 0) {
    if (fctm != 1) genAssertFailed("fctm == 1", "genCastling");
    base = 56;
  }
  const int c = fctm;
  const Bitboard moved = pos.moved >> base, occ = occupied(pos) >> base;
  if (~moved & 0x6e) return addChess960Castling(pos, c, base, l);
  const Bitboard king = pos.pieces[c][KING] >> base, rooks = pos.pieces[c][ROOK] >> base;
  const bool kingSide = !(moved & 0x90) && !(occ & 0x60) && (king & 0x10) && (rooks & 0x80);
  const bool queenSide = !(moved & 0x11) && !(occ & 0x0e) && (king & 0x10) && (rooks & 0x01);
  if (!kingSide && !queenSide) return;
  const Bitboard attacked = attackedBy(pos, c ^ 1) >> base;
  if (kingSide && !(attacked & 0x70)) l.add(base + 4, base + 6, KIND_CASTLE);
  if (queenSide && !(attacked & 0x1c)) l.add(base + 4, base + 2, KIND_CASTLE);
}

template <class List>
void addKnightMoves(const Position& pos, int c, List& l, Bitboard allowed) {
  l.mover(KNIGHT);
  forEachSquare(pos.pieces[c][KNIGHT], [&](int from) {
    l.addSet(from, knightAttacks[from] & allowed);
  });
}

// The sliders of one type along lines first..last, squares in allowed.
template <class List>
void addSliderMoves(const Bitboard* mine, int type, int first, int last, Bitboard occ, List& l,
                    Bitboard allowed) {
  l.mover(type);
  forEachSquare(mine[type], [&](int from) { l.addLines(first, last, from, occ, allowed); });
}

template <class List>
void addKingMoves(const Position& pos, int c, List& l, Bitboard allowed) {
  l.mover(KING);
  forEachSquare(pos.pieces[c][KING], [&](int from) {
    l.addSet(from, kingAttacks[from] & allowed);
  });
}

// Captures onto x by every piece but the king, in the order pawns, knights, bishops and
// queens on a clear diagonal, rooks and queens on a clear straight line.
template <class List>
void addCapturesOn(const Position& pos, int x, List& l) {
  const int c = sideToMove(pos), o = c ^ 1;
  const Bitboard* mine = pos.pieces[c];
  const Bitboard xb = squareBit(x), occ = occupied(pos);
  const int kind = (xb & LAST_RANKS) ? KIND_PROMO_Q : KIND_NORMAL;
  l.mover(PAWN);
  forEachSquare(mine[PAWN] & pawnAttackSet(o, xb), [&](int from) { l.add(from, x, kind); });
  l.mover(KNIGHT);
  forEachSquare(mine[KNIGHT] & knightAttacks[x], [&](int from) { l.add(from, x); });
  forEachSquare((mine[BISHOP] | mine[QUEEN]) & diagonalLines[x] & ~xb, [&](int from) {
    if (between[from][x] & occ) return;
    l.mover(sliderOn(mine, from, BISHOP));
    l.add(from, x);
  });
  forEachSquare((mine[ROOK] | mine[QUEEN]) & straightLines[x] & ~xb, [&](int from) {
    if (between[from][x] & occ) return;
    l.mover(sliderOn(mine, from, ROOK));
    l.add(from, x);
  });
}

// Non-king moves onto the empty squares of targets (interpositions). Nothing is taken, so
// the movers' types are not named (a keyed list keys none of these moves as a capture).
template <class List>
void addBlocks(const Position& pos, Bitboard targets, List& l) {
  const int c = sideToMove(pos);
  const Bitboard* mine = pos.pieces[c];
  const Bitboard occ = occupied(pos), empty = ~occ;
  targets &= empty;
  forEachSquare(pawnStep(c, mine[PAWN]) & targets, [&](int to) {
    l.add(to - forward(c), to, (squareBit(to) & LAST_RANKS) ? KIND_PROMO_Q : KIND_NORMAL);
  });
  if (targets & relativeRank[3][c]) {
    const Bitboard passed = pawnStepBack(c, targets & relativeRank[3][c]) & empty;
    forEachSquare(pawnStep(c, pawnStep(c, pawnStepBack(c, passed) & mine[PAWN])), [&](int to) {
      l.add(to - 2 * forward(c), to, KIND_DOUBLE);
    });
  }
  addKnightMoves(pos, c, l, targets);
  // A slider with no target on its lines (blockers ignored) needs no lookup.
  forEachSquare(mine[BISHOP] | mine[QUEEN], [&](int from) {
    if (diagonalLines[from] & targets) l.addSet(from, bishopAttacks(from, occ) & targets);
  });
  forEachSquare(mine[ROOK] | mine[QUEEN], [&](int from) {
    if (straightLines[from] & targets) l.addSet(from, rookAttacks(from, occ) & targets);
  });
}

template <class List>
void addEnPassant(const Position& pos, List& l) {
  if (!pos.ep) return;
  const int c = sideToMove(pos), to = lowBit(pos.ep);
  forEachSquare(pos.pieces[c][PAWN] & pawnAttackSet(c ^ 1, pos.ep),
                [&](int from) { l.add(from, to, KIND_EP); });
}

// The three tactical lists take their list by reference: taken by value, it was copied into
// the inlined callee's frame, and the copy read the freshly built type-bit words back as wider
// words than were stored, a load the processor cannot forward from the stores (32-bit program).
template <class List>
int captures(const Position& pos, List&& l, Move* out) {
  const int c = sideToMove(pos);
  const Bitboard* mine = pos.pieces[c];
  const Bitboard enemy = pos.pieces[c ^ 1][ALL], occ = occupied(pos);
  addPawnCaptures(pos, c, l, false);
  addPromotionSteps(pos, c, l, false);
  addKnightMoves(pos, c, l, enemy);
  forEachSquare(mine[BISHOP] | mine[QUEEN], [&](int from) {
    l.mover(sliderOn(mine, from, BISHOP));
    l.addLineIfAny(LINE_DIAGONAL, from, occ, enemy);
    l.addLineIfAny(LINE_ANTIDIAGONAL, from, occ, enemy);
  });
  forEachSquare(mine[ROOK] | mine[QUEEN], [&](int from) {
    l.mover(sliderOn(mine, from, ROOK));
    l.addLineIfAny(LINE_FILE, from, occ, enemy);
    l.addLineIfAny(LINE_RANK, from, occ, enemy);
  });
  addKingMoves(pos, c, l, enemy);
  return countOf(l, out);
}

// Captures and queen promotions, plus quiet moves that may give check: direct checks onto
// the enemy king's lines and knight squares, and moves of pieces that stand between the king
// and one of our sliders (possible discovered checks). The quiet moves are candidates only;
// nothing here verifies that they really check.
template <class List>
int capturesAndChecks(const Position& pos, List&& l, Move* out) {
  const int c = sideToMove(pos), o = c ^ 1;
  const Bitboard* mine = pos.pieces[c];
  const Bitboard own = mine[ALL], enemy = pos.pieces[o][ALL];
  const Bitboard occ = own | enemy, empty = ~occ;
  const Bitboard eb = pos.pieces[o][KING];
  // Without an enemy king (only a malformed set-up) no quiet move can check.
  const int e = eb ? lowBit(eb) : 0;
  const Bitboard SL = eb ? straightLines[e] : 0, DL = eb ? diagonalLines[e] : 0, QL = SL | DL;
  const Bitboard knightChecks = eb ? knightAttacks[e] : 0;
  const Bitboard dD = (mine[QUEEN] | mine[BISHOP]) & DL, dS = (mine[QUEEN] | mine[ROOK]) & SL;
  const bool disc = (dD | dS) != 0;
  const int fwd = forward(c);

  addPawnCaptures(pos, c, l, false);

  // Pawn steps onto the empty squares from which a pawn attacks the king.
  const Bitboard pawnChecks = pawnAttackSet(o, eb) & empty;
  forEachSquare(pawnStepBack(c, pawnChecks) & mine[PAWN], [&](int from) {
    l.add(from, from + fwd);
  });
  if (eb & relativeRank[4][c]) {
    const Bitboard passed = pawnStepBack(c, pawnChecks) & empty;
    forEachSquare(pawnStepBack(c, passed) & mine[PAWN], [&](int from) {
      l.add(from, from + 2 * fwd, KIND_DOUBLE);
    });
  }

  // Pawns on a line through the king that may uncover a slider behind them.
  if (disc) {
    const Bitboard steppers =
        mine[PAWN] & QL & ~relativeRank[6][c] & pawnStepBack(c, empty);
    forEachSquare(steppers, [&](int from) {
      l.add(from, from + fwd);
    });
    forEachSquare(steppers & relativeRank[1][c] & pawnStepBack(c, pawnStepBack(c, empty)), [&](int from) {
      l.add(from, from + 2 * fwd, KIND_DOUBLE);
    });
  }

  addPromotionSteps(pos, c, l, false);

  l.mover(KNIGHT);
  forEachSquare(mine[KNIGHT], [&](int from) {
    const Bitboard targets = (disc && (QL & squareBit(from)))
                                 ? ~own
                                 : (knightChecks & ~own) | enemy;
    l.addSet(from, knightAttacks[from] & targets);
  });
  addSliderMoves(mine, QUEEN, LINE_DIAGONAL, LINE_RANK, occ, l, (QL | enemy) & ~own);
  l.mover(BISHOP);
  forEachSquare(mine[BISHOP], [&](int from) {
    const Bitboard allowed = (dS && (SL & squareBit(from))) ? ~own : (DL | enemy) & ~own;
    // The enemy king's diagonals never meet a bishop's of the other square colour.
    l.addLineIfAny(LINE_DIAGONAL, from, occ, allowed);
    l.addLineIfAny(LINE_ANTIDIAGONAL, from, occ, allowed);
  });
  l.mover(ROOK);
  forEachSquare(mine[ROOK], [&](int from) {
    const Bitboard allowed = (dD && (DL & squareBit(from))) ? ~own : (SL | enemy) & ~own;
    l.addLines(LINE_FILE, LINE_RANK, from, occ, allowed);
  });
  l.mover(KING);
  forEachSquare(mine[KING], [&](int from) {
    const Bitboard allowed = (disc && (INNER_SQUARES & squareBit(from))) ? ~own : enemy;
    l.addSet(from, kingAttacks[from] & allowed);
  });
  return countOf(l, out);
}

// Moves that may answer a check: king moves, then captures of the checker and, against a
// slider, interpositions. In double check only the king moves can be legal; the caller's
// legality test removes the rest.
template <class List>
int evasions(const Position& pos, List&& l, Move* out) {
  const int c = sideToMove(pos), o = c ^ 1;
  const Bitboard kb = pos.pieces[c][KING];
  if (!kb) return 0;
  const int k = lowBit(kb);
  const Bitboard* theirs = pos.pieces[o];
  const Bitboard occ = occupied(pos);
  l.mover(KING);
  l.addSet(k, kingAttacks[k] & ~pos.pieces[c][ALL]);

  // A checking knight is found on the board rather than taken from the last move, which
  // holds no knight in a record set up from a FEN.
  const Bitboard knights = theirs[KNIGHT] & knightAttacks[k];
  const Bitboard pawns = theirs[PAWN] & pawnAttackSet(c, kb);
  if (knights) {
    addCapturesOn(pos, lowBit(knights), l);
  } else if (pawns) {
    addCapturesOn(pos, lowBit(pawns), l);
    addEnPassant(pos, l);
  } else {
    for (Bitboard b = (theirs[BISHOP] | theirs[QUEEN]) & diagonalLines[k]; b;) {
      const int from = popLowBit(b);
      if (between[from][k] & occ) continue;
      addCapturesOn(pos, from, l);
      addBlocks(pos, between[from][k], l);
    }
    for (Bitboard b = (theirs[ROOK] | theirs[QUEEN]) & straightLines[k]; b;) {
      const int from = popLowBit(b);
      if (between[from][k] & occ) continue;
      addCapturesOn(pos, from, l);
      addBlocks(pos, between[from][k], l);
    }
  }
  return countOf(l, out);
}

}  // namespace

int genCaptures(const Position& pos, Move* out) { return captures(pos, listAt(out), out); }
int genCapturesAndChecks(const Position& pos, Move* out) {
  return capturesAndChecks(pos, listAt(out), out);
}
int genEvasions(const Position& pos, Move* out) { return evasions(pos, listAt(out), out); }

int genCapturesKeyed(const Position& pos, std::int32_t* out) {
  return captures(pos, keyedListAt<KEYED_CAPTURES>(pos, out), out);
}
int genCapturesAndChecksKeyed(const Position& pos, std::int32_t* out) {
  return capturesAndChecks(pos, keyedListAt<KEYED_CAPTURES_CHECKS>(pos, out), out);
}
int genEvasionsKeyed(const Position& pos, std::int32_t* out, Move hashMove, Move firstKiller,
                     Move secondKiller) {
  auto l = keyedListAt<KEYED_EVASIONS>(pos, out);
  l.entries.hashMove = hashMove;
  l.entries.firstKiller = firstKiller;
  l.entries.secondKiller = secondKiller;
  return evasions(pos, l, out);
}

int genCastling(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  addCastling(pos, colour, l);
  return countOf(l, out);
}

int genPawnPushes(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  addPawnPushes(pos, colour & 1, l);
  return countOf(l, out);
}

int genDoubleSteps(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  addDoubleSteps(pos, colour & 1, l);
  return countOf(l, out);
}

int genKnightQuiet(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  addKnightMoves(pos, colour & 1, l, ~occupied(pos));
  return countOf(l, out);
}

int genBishopQuiet(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  const Bitboard occ = occupied(pos);
  addSliderMoves(pos.pieces[colour & 1], BISHOP, LINE_DIAGONAL, LINE_ANTIDIAGONAL, occ, l, ~occ);
  return countOf(l, out);
}

int genRookQuiet(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  const Bitboard occ = occupied(pos);
  addSliderMoves(pos.pieces[colour & 1], ROOK, LINE_FILE, LINE_RANK, occ, l, ~occ);
  return countOf(l, out);
}

int genQueenQuiet(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  const Bitboard occ = occupied(pos);
  addSliderMoves(pos.pieces[colour & 1], QUEEN, LINE_DIAGONAL, LINE_RANK, occ, l, ~occ);
  return countOf(l, out);
}

int genKingQuiet(const Position& pos, int colour, Move* out) {
  PlainList l = listAt(out);
  addKingMoves(pos, colour & 1, l, ~occupied(pos));
  return countOf(l, out);
}

// Every pseudo-legal move once, under-promotions included (the move-text reader's list).
int genAllMoves(const Position& pos, Move* out) {
  PlainList l = listAt(out);
  const int c = sideToMove(pos);
  const Bitboard* mine = pos.pieces[c];
  const Bitboard notOwn = ~mine[ALL], occ = occupied(pos);
  addPromotionSteps(pos, c, l, true);
  addCastling(pos, c, l);
  addPawnCaptures(pos, c, l, true);
  addPawnPushes(pos, c, l);
  addKnightMoves(pos, c, l, notOwn);
  addSliderMoves(mine, BISHOP, LINE_DIAGONAL, LINE_ANTIDIAGONAL, occ, l, notOwn);
  addSliderMoves(mine, ROOK, LINE_FILE, LINE_RANK, occ, l, notOwn);
  addSliderMoves(mine, QUEEN, LINE_DIAGONAL, LINE_RANK, occ, l, notOwn);
  addKingMoves(pos, c, l, notOwn);
  addDoubleSteps(pos, c, l);
  return countOf(l, out);
}

int genCapturesOn(const Position& pos, int square, Move* out) {
  PlainList l = listAt(out);
  addCapturesOn(pos, square & 63, l);
  return countOf(l, out);
}

int genBlocks(const Position& pos, Bitboard targets, Move* out) {
  PlainList l = listAt(out);
  addBlocks(pos, targets, l);
  return countOf(l, out);
}

int genEnPassant(const Position& pos, Move* out) {
  PlainList l = listAt(out);
  addEnPassant(pos, l);
  return countOf(l, out);
}
