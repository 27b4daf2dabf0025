// The board: the position record, the move encoding, the bit layer, the score pairs, the
// Zobrist keys, FEN, move text and reading moves from text. This is the chief header of the
// whole engine: every other subsystem includes it.
#pragma once

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstring>

using Bitboard = std::uint64_t;   // bit n = square n; a1 = 0, h1 = 7, a8 = 56, h8 = 63
using ScorePair = std::uint64_t;  // middle game in bits 32-62, end game in bits 0-30

// ---------------------------------------------------------------------------------------
// Move: a 32-bit integer.
//
//   bits  0-5   to-square
//   bits  6-11  from-square
//   bits 12-14  kind (MoveKind below)
//   bit  15     always 0
//   bits 16-31  0 outside the staged generator; inside its lists an ordering key
//
// Castling is the king's move (e1g1 = 0x3106, e1c1 = 0x3102, e8g8 = 0x3f3e, e8c8 = 0x3f3a);
// in Chess960 likewise, from the king's square to the g- or c-file square of its first rank
// (from and to may be the same square), the rook's square following from the position
// (castlingRook below).
// A value of 0x4000 or more is a promotion, above 0x4fff an under-promotion. 0 is the null move.
using Move = std::int32_t;

enum MoveKind : int {
  KIND_NORMAL = 0,
  KIND_DOUBLE = 1,   // pawn double step
  KIND_EP = 2,       // en-passant capture
  KIND_CASTLE = 3,
  KIND_PROMO_Q = 4,
  KIND_PROMO_N = 5,
  KIND_PROMO_R = 6,
  KIND_PROMO_B = 7,
};

constexpr int moveTo(Move m) { return m & 63; }
constexpr int moveFrom(Move m) { return (m >> 6) & 63; }
constexpr int moveKind(Move m) { return (m >> 12) & 7; }
constexpr Move makeMove(int from, int to, int kind = KIND_NORMAL) {
  return (kind << 12) | (from << 6) | to;
}

enum Colour : int { WHITE = 0, BLACK = 1 };

// Piece types index every per-piece table. Slot 0 of `pieces` is a colour's union.
enum PieceType : int { ALL = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6, NO_PIECE = 7 };

constexpr Bitboard NOT_FILE_A = 0xfefefefefefefefeULL;
constexpr Bitboard NOT_FILE_H = 0x7f7f7f7f7f7f7f7fULL;
constexpr Bitboard LAST_RANKS = 0xff000000000000ffULL;
constexpr Bitboard CASTLE_SQUARES = 0x9100000000000091ULL;  // a1 e1 h1 a8 e8 h8

#if defined(__x86_64__)
constexpr Bitboard squareBit(int s) { return Bitboard(1) << s; }
#else
// At -m32 a variable 64-bit shift takes six instructions; two loads from a table take two.
// The index is masked as the 64-bit shift masks its count.
struct SquareBitTable {
  Bitboard bit[64];
};
constexpr SquareBitTable makeSquareBitTable() {
  SquareBitTable t{};
  for (int s = 0; s < 64; s++) t.bit[s] = Bitboard(1) << s;
  return t;
}
inline constexpr SquareBitTable squareBitTable = makeSquareBitTable();
constexpr Bitboard squareBit(int s) { return squareBitTable.bit[s & 63]; }
#endif

// ---------------------------------------------------------------------------------------
// Bit layer. Sets are always visited lowest square first.
//
// At -m32, __builtin_ctzll becomes a libgcc call; the 32-bit build scans the two 32-bit
// halves instead, each with scan32.
#if !defined(__x86_64__)
// The lowest member of a non-empty 32-bit word, written as rep bsf, the encoding of tzcnt:
// processors with tzcnt run it as that (on AMD processors several times cheaper than bsf),
// older ones as bsf, and for a non-zero word both give the same number. GCC itself picks
// this encoding only under its generic tuning, not under the one the 32-bit build uses. The
// result is cleared first, as GCC does, since some processors make tzcnt wait for it.
inline int scan32(std::uint32_t x) {
  int s;
  asm("xor %0, %0\n\trep bsf %1, %0" : "=&r"(s) : "rm"(x) : "cc");
  return s;
}
#endif

inline int lowBit(Bitboard b) {
#if defined(__x86_64__)
  return __builtin_ctzll(b);
#else
  std::uint32_t lo = std::uint32_t(b);
  return lo ? scan32(lo) : 32 + scan32(std::uint32_t(b >> 32));
#endif
}

inline int popLowBit(Bitboard& b) {
#if defined(__x86_64__)
  int s = lowBit(b);
  b &= b - 1;
  return s;
#else
  // Clearing the bit within its own half spares the borrow across the halves. The halves
  // are read and written in place (x86 is little-endian: half 0 is squares 0-31): GCC built
  // (hi << 32) | lo through a round trip on the stack.
  static_assert(std::endian::native == std::endian::little);
  std::uint32_t half[2];
  std::memcpy(half, &b, sizeof half);
  int s;
  if (half[0]) {
    s = scan32(half[0]);
    half[0] &= half[0] - 1;
  } else {
    s = 32 + scan32(half[1]);
    half[1] &= half[1] - 1;
  }
  std::memcpy(&b, half, sizeof half);
  return s;
#endif
}

// Calls f(square) for every member of b, lowest square first. The 32-bit program walks the
// low half and then the high half, each in one 32-bit register: popLowBit there has to test
// which half holds the next square on every call, a branch that goes either way.
template <class F>
inline void forEachSquare(Bitboard b, F&& f) {
#if defined(__x86_64__)
  while (b) f(popLowBit(b));
#else
  for (std::uint32_t lo = std::uint32_t(b); lo; lo &= lo - 1) f(scan32(lo));
  for (std::uint32_t hi = std::uint32_t(b >> 32); hi; hi &= hi - 1) f(32 + scan32(hi));
#endif
}

// Without the popcnt instruction (-DVARN_POPCNT=OFF) the builtins become library calls; the
// portable build counts inline by adding neighbouring bit fields instead.
inline int popCount(Bitboard b) {
#if defined(__POPCNT__) && defined(__x86_64__)
  return __builtin_popcountll(b);
#elif defined(__POPCNT__)
  return __builtin_popcount(std::uint32_t(b)) + __builtin_popcount(std::uint32_t(b >> 32));
#elif defined(__x86_64__)
  b -= (b >> 1) & 0x5555555555555555ULL;
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return int((b * 0x0101010101010101ULL) >> 56);
#else
  // The halves are added as soon as their 4-bit fields (up to 4 each) have room for the sum.
  std::uint32_t lo = std::uint32_t(b), hi = std::uint32_t(b >> 32);
  lo -= (lo >> 1) & 0x55555555u;
  hi -= (hi >> 1) & 0x55555555u;
  lo = (lo & 0x33333333u) + ((lo >> 2) & 0x33333333u) + (hi & 0x33333333u) +
       ((hi >> 2) & 0x33333333u);                                  // 4-bit fields up to 8
  lo = (lo & 0x0f0f0f0fu) + ((lo >> 4) & 0x0f0f0f0fu);            // bytes up to 16
  return int((lo * 0x01010101u) >> 24);
#endif
}

// Squares attacked by pawns of a colour; shifts that would wrap round the board edge are
// masked off first.
inline Bitboard pawnAttacks(Bitboard pawns, int colour) {
  return colour == WHITE ? ((pawns & NOT_FILE_H) << 9) | ((pawns & NOT_FILE_A) << 7)
                         : ((pawns >> 7) & NOT_FILE_A) | ((pawns >> 9) & NOT_FILE_H);
}

// The set with every square above (fillUp) or below (fillDown) a member on its file added.
inline Bitboard fillUp(Bitboard b) {
  b |= b << 8;
  b |= b << 16;
  return b | b << 32;
}
inline Bitboard fillDown(Bitboard b) {
  b |= b >> 8;
  b |= b >> 16;
  return b | b >> 32;
}

// ---------------------------------------------------------------------------------------
// ScorePair: two 31-bit two's-complement lanes in one word. Adding, negating and
// multiplying work lane by lane modulo 2^31; reading a lane copies its bit 30 into the sign.
constexpr ScorePair PAIR_MASK = 0x7fffffff7fffffffULL;

constexpr ScorePair makePair(int mg, int eg) {
  return ((std::uint64_t(std::uint32_t(mg)) & 0x7fffffffu) << 32) |
         (std::uint64_t(std::uint32_t(eg)) & 0x7fffffffu);
}
constexpr int laneValue(std::uint32_t lane31) {
  return std::int32_t(lane31 << 1) >> 1;
}
constexpr int mgOf(ScorePair p) { return laneValue(std::uint32_t(p >> 32) & 0x7fffffffu); }
constexpr int egOf(ScorePair p) { return laneValue(std::uint32_t(p) & 0x7fffffffu); }
constexpr ScorePair addPair(ScorePair a, ScorePair b) { return (a + b) & PAIR_MASK; }
constexpr ScorePair negPair(ScorePair a) { return (0x8000000080000000ULL - a) & PAIR_MASK; }
constexpr ScorePair subPair(ScorePair a, ScorePair b) { return addPair(a, negPair(b)); }
constexpr ScorePair mulPair(ScorePair a, int k) {
  return makePair(int(std::uint32_t(std::int64_t(mgOf(a)) * k)),
                  int(std::uint32_t(std::int64_t(egOf(a)) * k)));
}

// ---------------------------------------------------------------------------------------
// The position record. Copy-make: a move copies the parent into a fresh child and updates
// the copy; the child points back to its parent through `prev`.
struct Position {
  std::int32_t ctm;            // colour to move in bit 0; +1 for every move, null move included
  std::int32_t incheck;        // 1 if the side to move is in check
  Bitboard pieces[2][7];       // [colour][0] = union, [colour][1..6] = pawn..king
  Bitboard moved;              // touched corner and king squares (castling state)
  Bitboard ep;                 // en-passant target square, only when a capture is possible
  std::uint64_t key;           // Zobrist key of the whole position
  std::uint64_t pawnKingKey;   // Zobrist key of pawns and kings
  ScorePair psq;               // sum of pieceSquare over all pieces
  std::int32_t phase;          // bishop 1, rook 2, queen 6 over both colours
  std::int32_t last;           // the move that produced this record
  std::int32_t movedPiece;     // type that made `last` (6 for castling), 0 for null/FEN
  std::int32_t capturedPiece;  // type captured by `last`, 0 if none (and for en passant)
  // Records that a later position may repeat, this one first, walking back through `prev`:
  // the walk passes only records made by a move (0 here for the null move and for a FEN
  // without a last move) and ends with the nearest one made by a capture or a pawn move,
  // since no position before such a move can come back. make keeps it; the repetition test
  // reads it instead of looking at each record on the way.
  std::int32_t reversibleRun;
  Position* prev;              // parent record, null for a record read from a FEN
};

inline int sideToMove(const Position& p) { return p.ctm & 1; }
inline Bitboard occupied(const Position& p) { return p.pieces[0][0] | p.pieces[1][0]; }
inline int kingSquare(const Position& p, int c) { return lowBit(p.pieces[c & 1][KING]); }

// Nodes of the current search: make adds 1 for every move made, the null move included.
extern std::uint64_t nodeCount;

// The game history: record 0 holds the position of the last "position" command, record
// i + 1 is made from record i by the i-th move of its move list.
constexpr int GAME_HISTORY_SIZE = 1024;
extern Position gameHistory[GAME_HISTORY_SIZE];
extern int gameIndex;

// Whether a record can be played from: exactly one king a side, at most 16 pieces and 8
// pawns a side, no pawn on the first or last rank, and the side not to move not in check.
// Move lists, the generator's buffers and the search rely on it; readFen accepts any board,
// so whoever takes a position from outside tests it. positionProblem names the first rule
// broken (null when there is none).
const char* positionProblem(const Position& pos);
bool positionPlayable(const Position& pos);

// ---------------------------------------------------------------------------------------
// Random numbers and Zobrist keys.
void mtSeed(std::uint32_t seed);
std::uint32_t mtNext();  // seeds itself with 5489 when used unseeded

// pieceKeys[c][t][s] for t = 1..6; slot 0 holds the side-to-move keys ([0][0][0] white,
// [0][0][1] black) and the en-passant keys ([1][0][s]). pawnKingKeys is zero outside the
// pawn and king slots.
extern std::uint64_t pieceKeys[2][8][64];
extern std::uint64_t pawnKingKeys[2][8][64];

void initKeys();                                  // seed 1027, draw in the fixed order
// The castling term of standard chess, argument moved & CASTLE_SQUARES. Nonzero only for the
// rights whose two squares are both touched: bit 0 survives when a1 and e1 are touched, bit 7
// for h1 and e1, bit 56 for a8 and e8, bit 63 for h8 and e8.
constexpr std::uint64_t castleKey(Bitboard m) {
  return (((m >> 4) | (m << 3)) & m) * 0x1155d399ULL;
}
std::uint64_t computeKey(const Position& pos);
std::uint64_t computePawnKingKey(const Position& pos);

// ---------------------------------------------------------------------------------------
// Chess960. The castling state needs nothing beyond `moved`: a FEN leaves untouched only the
// first-rank squares of the kings and rooks of the rights it names, and moves only touch
// squares. So colour c may castle while its king stands on an untouched square of its first
// rank, with the rook on an untouched square of the same rank on the h-side of the king (the
// king goes to the g-file, the rook to the f-file) or on its a-side (c- and d-file). Standard
// chess is the case where those squares are among a1, e1, h1, a8, e8 and h8, and then every
// path is the one standard chess has always taken.
//
// The UCI_Chess960 option: with it on, castling fields are read as Shredder-FEN (the rooks'
// file letters, "HAha") or X-FEN ("KQkq" for the outermost rook on that side, a file letter
// for another one), and castling moves are written and read king-takes-rook (e1h1).
extern bool chess960;

// Whether moved leaves untouched first-rank squares other than the corners and e1/e8: a
// Chess960 castling set-up.
inline bool chess960SetUp(Bitboard moved) {
  return (~moved & LAST_RANKS & ~CASTLE_SQUARES) != 0;
}

// The castling term of the key, argument moved & LAST_RANKS: castleKey of the corner and king
// squares for a standard set-up; for a Chess960 one one random number for each untouched
// first-rank square (castleTerm960), so that every castling state has its own term. Inline:
// make calls it, and a call there would cost the moves that never reach it their registers.
[[gnu::cold]] std::uint64_t castleTerm960(Bitboard backRanks);
inline std::uint64_t castleTerm(Bitboard backRanks) {
  if (chess960SetUp(backRanks)) [[unlikely]]
    return castleTerm960(backRanks);
  return castleKey(backRanks & CASTLE_SQUARES);
}
// castleTerm(before) ^ castleTerm(after) for two castling states of one game, after with more
// squares touched, as make needs it. A standard set-up's first ranks are touched but for the
// corner and king squares, so there flipping the other squares leaves just those: one test
// tells the set-up, and no mask is needed.
inline std::uint64_t castleTermChange(Bitboard before, Bitboard after) {
  constexpr Bitboard OTHERS = LAST_RANKS & ~CASTLE_SQUARES;
  const Bitboard b = before ^ OTHERS;
  if (b & OTHERS) [[unlikely]]
    return castleTerm960(before) ^ castleTerm(after);
  return castleKey(b) ^ castleKey(after ^ OTHERS);
}

// The square of the rook that castles with the king's move from -> to in pos (any record of
// the game from the set-up on, since a castling rook never changes its square before it
// castles): the untouched square with a rook of the mover on the king's side of its rank,
// the outermost if there were several; the corner when the corner is untouched or there is
// none.
int castlingRook(const Position& pos, int from, int to);

// ---------------------------------------------------------------------------------------
// FEN.
extern const char START_FEN[];
// Fills pos from scratch (psq and phase are left for the search driver). An empty text
// means the start position. A bad side-to-move letter ends the process with status 1. With
// chess960 on, the castling field is read as Shredder-FEN or X-FEN.
void readFen(Position& pos, const char* text);
// The castling field of pos as X-FEN: KQkq for the outermost rooks, the file letter of
// another, "-" for none (for a standard set-up the letters of standard FEN). out needs 5
// characters.
void writeCastling(const Position& pos, char* out);
// Board and side to move only, as " w - -" / " b - -"; out needs at least 80 characters.
void writeFen(const Position& pos, char* out);

// ---------------------------------------------------------------------------------------
// Move text.
void moveToText(Move m, char* out);          // out: at least 6 characters; 0 gives "null"
// With chess960 on, a castling move is written king-takes-rook, the rook's square taken from
// pos (a record of the game at or before the move); the form without a position takes it
// from the game's first record, gameHistory[0].
void moveToText(const Position& pos, Move m, char* out);
extern char bestMoveText[8];                 // "0000" until the first variation is written
void pvToText(const Move* pv, char* out);    // out: at least 384 characters
void logDiagram(const Position& pos);        // the position drawn in the log, if one is open

// Finds the move whose text is exactly `text` among genAllMoves of cur and makes it into
// next (with next.incheck set). Returns false, leaving next untouched, when none matches.
bool textToMove(const Position& cur, Position& next, const char* text);
