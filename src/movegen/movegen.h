// Move generation: attack tables, make, the list generators, the staged generator, the attack
// and check queries and the static exchange evaluation.
#pragma once

#include "board/board.h"

// ---------------------------------------------------------------------------------------
// Attack tables, read-only after initAttackTables().
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard diagonalLines[64];   // both diagonals through s, s included
extern Bitboard straightLines[64];   // rank and file through s, s included
extern Bitboard queenLines[64];
extern Bitboard between[64][64];     // squares strictly between two squares on a line
extern Bitboard relativeRank[8][2];  // [k][colour]: the (k+1)-th rank from colour's side
extern Bitboard threeFiles[64];

// The four line directions, in this fixed order.
enum LineDirection : int { LINE_DIAGONAL = 0, LINE_ANTIDIAGONAL = 1, LINE_FILE = 2, LINE_RANK = 3 };

// The squares a slider on s reaches along one line for one occupancy pattern, ascending.
struct LineList {
  std::int8_t count;
  std::uint8_t squares[7];
};

extern Bitboard lineMask[4][64];
extern std::uint64_t lineMultiplier[4][64];
extern std::uint32_t lineMultiplier32[4][64];
extern LineList lineSquares[4][64][64];
extern Bitboard lineAttacks[4][64][64];

// The index of an occupancy in the line tables: a 64-bit multiply in the 64-bit program; the
// 32-bit program, where that multiply takes three, folds the line into 32 bits first.
inline int lineIndex64(int d, int s, Bitboard occ) {
  return int(((occ & lineMask[d][s]) * lineMultiplier[d][s]) >> 58);
}
inline int lineIndex32(int d, int s, Bitboard occ) {
  std::uint32_t mask[2];
  std::memcpy(mask, &lineMask[d][s], sizeof mask);
  const std::uint32_t lo = std::uint32_t(occ) & mask[0], hi = std::uint32_t(occ >> 32) & mask[1];
  return int(((lo + (hi << 1)) * lineMultiplier32[d][s]) >> 26);
}
inline int lineIndex(int d, int s, Bitboard occ) {
#if defined(__x86_64__)
  return lineIndex64(d, s, occ);
#else
  return lineIndex32(d, s, occ);
#endif
}
inline const LineList& lineList(int d, int s, Bitboard occ) {
  return lineSquares[d][s][lineIndex(d, s, occ)];
}
inline Bitboard lineAttack(int d, int s, Bitboard occ) {
  return lineAttacks[d][s][lineIndex(d, s, occ)];
}
inline Bitboard bishopAttacks(int s, Bitboard occ) {
  return lineAttack(LINE_DIAGONAL, s, occ) | lineAttack(LINE_ANTIDIAGONAL, s, occ);
}
inline Bitboard rookAttacks(int s, Bitboard occ) {
  return lineAttack(LINE_FILE, s, occ) | lineAttack(LINE_RANK, s, occ);
}

void initAttackTables();

// ---------------------------------------------------------------------------------------
// Make. Copies parent into child and plays m there (m = 0 is the null move). Returns 1 when
// the move was made, 0 when it could not be (no piece of the side to move on its square).
int make(const Position& parent, Position& child, Move m);

// ---------------------------------------------------------------------------------------
// Attack and check queries. Colour arguments use only bit 0.
Bitboard attackedBy(const Position& pos, int colour);
int kingInCheckByMap(const Position& pos, int colour);
int kingInCheck(const Position& pos, int colour);
int givesCheck(const Position& pos, Move m);

// The from-squares of pos's side to move whose moves need the legality test after make:
// all squares when in check (pos.incheck, which the search and perft keep right), else the
// king's square and the squares between the king and every enemy slider that stands on a
// line through it (blockers ignored). A move from elsewhere (en passant aside) uncovers no
// line to the king, so it cannot leave it attacked.
inline Bitboard exposingSquares(const Position& pos) {
  const int c = pos.ctm & 1, o = c ^ 1;
  const Bitboard kb = pos.pieces[c][KING];
  if (pos.incheck || !kb) return ~Bitboard(0);
  const int k = lowBit(kb);
  Bitboard squares = kb;
  for (Bitboard b = (pos.pieces[o][QUEEN] | pos.pieces[o][BISHOP]) & diagonalLines[k]; b;)
    squares |= between[k][popLowBit(b)];
  for (Bitboard b = (pos.pieces[o][QUEEN] | pos.pieces[o][ROOK]) & straightLines[k]; b;)
    squares |= between[k][popLowBit(b)];
  return squares;
}

// kingInCheck(child, mover) after make(parent, child, m), with the test left out where it
// cannot find a check; exposing = exposingSquares(parent).
inline int leavesKingInCheck(const Position& parent, const Position& child, Move m,
                             Bitboard exposing) {
  if (!(exposing & squareBit(moveFrom(m))) && moveKind(m) != KIND_EP) return 0;
  return kingInCheck(child, parent.ctm & 1);
}

// kingInCheck(child, opponent) after a legal make(parent, child, m), with the full test left
// for castling, en passant and promotions. The opponent was not in check before, so after an
// ordinary move or double step only the moved piece from its new square or a slider uncovered
// through the from-square can check: a leaper is judged by its own attacks, and a line
// through the enemy king that holds the from- or the to-square by the slider the king sees
// first along it (the moved slider, or one uncovered).
inline int childInCheck(const Position& parent, const Position& child, Move m) {
  const int c = parent.ctm & 1;
  const Bitboard eb = parent.pieces[c ^ 1][KING];
  if (eb && moveKind(m) <= KIND_DOUBLE) {
    const int e = lowBit(eb), to = moveTo(m);
    const Bitboard T = squareBit(to), moved = squareBit(moveFrom(m)) | T;
    switch (child.movedPiece) {
      case PAWN: {
        const Bitboard a = c == WHITE ? ((T & NOT_FILE_H) << 9) | ((T & NOT_FILE_A) << 7)
                                      : ((T & NOT_FILE_A) >> 9) | ((T & NOT_FILE_H) >> 7);
        if (a & eb) return 1;
        break;
      }
      case KNIGHT:
        if (knightAttacks[to] & eb) return 1;
        break;
      case KING:
        if (kingAttacks[to] & eb) return 1;
        break;
      default:
        break;
    }
    if (!(queenLines[e] & moved)) return 0;
    const Bitboard* p = child.pieces[c];
    const Bitboard occ = occupied(child);
    if ((diagonalLines[e] & moved) && (bishopAttacks(e, occ) & (p[QUEEN] | p[BISHOP]))) return 1;
    return (straightLines[e] & moved) && (rookAttacks(e, occ) & (p[QUEEN] | p[ROOK])) ? 1 : 0;
  }
  return kingInCheck(child, c ^ 1);
}
int lastMoveThreat(const Position& pos);

// Static exchange evaluation, in pawn units. seeValue: the first victim's and the first
// mover's values by type, index 7 (no piece) worth nothing; a capture of a piece worth at
// least the mover is never negative.
inline constexpr int seeValue[8] = {0, 1, 3, 3, 5, 9, 999, 0};
int see(const Position& pos, Move m, int flip);
bool seeNegative(const Position& pos, Move m);  // see(pos, m, 0) < 0, found with less work
// The same with the types of the piece taken (NO_PIECE for none) and of the mover known.
bool seeNegative(const Position& pos, Move m, int victim, int mover);
int seeThreat(const Position& pos, Move m, int flip);
int hangingThreat(const Position& pos);

// ---------------------------------------------------------------------------------------
// List generators: write pseudo-legal moves into out (at least 256 entries) and return the
// count. The order of each list is fixed; the staged generator's stable sort relies on it.
int genCaptures(const Position& pos, Move* out);
int genCapturesAndChecks(const Position& pos, Move* out);
int genEvasions(const Position& pos, Move* out);
int genCastling(const Position& pos, int colour, Move* out);
int genPawnPushes(const Position& pos, int colour, Move* out);
int genDoubleSteps(const Position& pos, int colour, Move* out);
int genKnightQuiet(const Position& pos, int colour, Move* out);
int genBishopQuiet(const Position& pos, int colour, Move* out);
int genRookQuiet(const Position& pos, int colour, Move* out);
int genQueenQuiet(const Position& pos, int colour, Move* out);
int genKingQuiet(const Position& pos, int colour, Move* out);
int genAllMoves(const Position& pos, Move* out);
int genCapturesOn(const Position& pos, int square, Move* out);
int genBlocks(const Position& pos, Bitboard targets, Move* out);
int genEnPassant(const Position& pos, Move* out);

// ---------------------------------------------------------------------------------------
// Staged generator. Modes: 0 full width, 1 first quiescence ply (captures and checks),
// 2 deeper quiescence (captures), 3 check evasions.
constexpr int GEN_DEFERRED_RESERVE = 256;  // room for deferred captures before the quiet moves

struct MoveGenerator {
  const Position* pos;
  std::int32_t mode;
  std::int32_t stageIndex;
  std::int32_t stage;
  std::int32_t count;
  std::int32_t n;
  std::int32_t hashMove;
  std::int32_t firstKiller;
  std::int32_t secondKiller;
  std::int32_t moves[GEN_DEFERRED_RESERVE + 256];  // key in bits 16-31, move in bits 0-15
  std::int32_t bad;
  std::int32_t tried[4];
  std::int32_t tc;
};

void genInit(const Position& pos, MoveGenerator& g, int mode, Move hashMove, Move firstKiller,
             Move secondKiller);
Move nextMove(MoveGenerator& g);
int isPseudoLegal(const Position& pos, Move m);
