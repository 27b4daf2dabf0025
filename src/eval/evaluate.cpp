#include <cstdint>
#include <cstring>

#include "eval/evaltables.h"
#include "movegen/movegen.h"

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ULL;

// The files as sets, and the square colour from the parity of file plus rank: a 64-bit shift
// by a variable count costs the 32-bit program five or six instructions.
struct FileSets {
  Bitboard file[8];
};
constexpr FileSets makeFileSets() {
  FileSets f{};
  for (int i = 0; i < 8; i++) f.file[i] = FILE_A << i;
  return f;
}
constexpr FileSets fileSets = makeFileSets();

// A colour's pieces of one type, visited lowest square first. The 32-bit program holds the
// set as its two 32-bit halves in general registers: as one 64-bit word GCC kept it in an SSE
// register, spilled it with an 8-byte store and read it back as 16 bytes, a load the
// processor cannot forward from the store.
#if defined(__x86_64__)
struct PieceWalk {
  Bitboard b;
  explicit PieceWalk(const Bitboard& set) : b(set) {}
  explicit operator bool() const { return b != 0; }
  int next() { return popLowBit(b); }
};
#else
struct PieceWalk {
  std::uint32_t lo, hi;  // squares 0-31 and 32-63
  explicit PieceWalk(const Bitboard& set) {
    static_assert(std::endian::native == std::endian::little);
    std::uint32_t half[2];
    std::memcpy(half, &set, sizeof half);
    lo = half[0];
    hi = half[1];
  }
  explicit operator bool() const { return (lo | hi) != 0; }
  int next() {
    int s;
    if (lo) {
      s = scan32(lo);
      lo &= lo - 1;
    } else {
      s = 32 + scan32(hi);
      hi &= hi - 1;
    }
    return s;
  }
};
#endif

constexpr bool isLightSquare(int sq) { return ((sq ^ (sq >> 3)) & 1) != 0; }

constexpr bool lightSquaresAgree() {
  for (int sq = 0; sq < 64; sq++)
    if (isLightSquare(sq) != (((LIGHT_SQUARES >> sq) & 1) != 0)) return false;
  return true;
}
static_assert(lightSquaresAgree());

// s / 24 rounded to the nearest integer, halves away from zero, as the engine has always
// done it (once in double precision: the integer form gives the same value for every int).
inline int roundTwentyFourth(int s) {
  const std::uint32_t a = s >= 0 ? std::uint32_t(s) : 0u - std::uint32_t(s);
  const int q = int((a + 12u) / 24u);
  return s >= 0 ? q : -q;
}

// v / 10 rounded to the nearest integer, halves away from zero: (v + 5) / 10 for v >= 0 and
// -((5 - v) / 10) below, on the magnitude with the sign put back by masks (the sign of a
// score is a coin toss to the branch predictor).
inline int roundTenth(int v) {
  const std::uint32_t neg = v < 0 ? ~0u : 0u;
  const std::uint32_t q = (((std::uint32_t(v) ^ neg) - neg) + 5u) / 10u;
  return int((q ^ neg) - neg);
}

// The piece terms of colour c (step 4), one copy per colour so that every colour-indexed
// table and set is a fixed address; M holds the squares that count for mobility. Returns
// acc[c] (a sum of addToSum); material is m[c].
template <bool Trace, int c>
[[gnu::always_inline]] inline ScorePair pieceTerms(const Position& pos, const EtableEntry& entry,
                                                   Bitboard occ, Bitboard M,
                                                   int& material, EvalBreakdown* bd) {
  constexpr int E = c ^ 1;
  const Bitboard own = pos.pieces[c][PAWN], enemy = pos.pieces[E][PAWN];
  ScorePair acc = 0;
  auto add = [&](EvalTerm term, ScorePair v) {
    acc = addToSum(acc, v);
    if constexpr (Trace) bd->term[term][c] = addPair(bd->term[term][c], v);
  };

  // A position without a king (only a hand-made one) reads square 63 instead of nothing.
  const Bitboard zone = kingAttacks[lowBit(pos.pieces[E][KING] | squareBit(63))];
  const int ownPawns = popCount(own);
  int attack = 0;
  int m = 0;

  // 4.1 Advanced passed pawns: free when the step is safe, else blocked.
  for (int i = 0; i < 8 && entry.passers[c][i]; i++) {
    const int sq = entry.passers[c][i];
    const int stop = c == WHITE ? sq + 8 : sq - 8;
    const bool blocked =
        (occ & squareBit(stop)) || see(pos, makeMove(sq, stop), sideToMove(pos) ^ c) < 0;
    add(TERM_PASSED, blocked ? passedBlocked[c][sq] : passedFree[c][sq]);
  }

  // 4.2 Knights.
  for (PieceWalk w(pos.pieces[c][KNIGHT]); w;) {
    const Bitboard a = knightAttacks[w.next()];
    add(TERM_MOBILITY, knightMobility[popCount(a & M)]);
    add(TERM_PIECES, knightPawns[ownPawns]);
    if (a & zone) attack += kingAttackWeight[KNIGHT];
    m += 24;
  }

  // 4.3 Bishops. The own pawns on each square colour are counted once for all bishops, and
  // each bishop takes its pair of colour terms by the colour of its square.
  if (const Bitboard bishops = pos.pieces[c][BISHOP]) {
    const int light = popCount(own & LIGHT_SQUARES), dark = popCount(own & DARK_SQUARES);
    const ScorePair pawnColours[2] = {addToSum(bishopSameColour[dark], bishopOtherColour[light]),
                                      addToSum(bishopSameColour[light], bishopOtherColour[dark])};
    for (PieceWalk w(bishops); w;) {
      const int sq = w.next();
      const Bitboard a = bishopAttacks(sq, occ);
      add(TERM_MOBILITY, bishopMobility[popCount(a & M)]);
      if (a & zone) attack += kingAttackWeight[BISHOP];
      m += 28;
      add(TERM_PIECES, pawnColours[isLightSquare(sq)]);
    }
  }

  // 4.4 Rooks.
  int rooks = 0;
  for (PieceWalk w(pos.pieces[c][ROOK]); w;) {
    const int sq = w.next();
    rooks++;
    add(TERM_PIECES, rookPawns[ownPawns]);
    const Bitboard file = fileSets.file[sq & 7];
    if (!(file & own)) add(TERM_PIECES, evalParams[file & enemy ? P_RHALF : P_ROPEN]);
    const Bitboard a = rookAttacks(sq, occ);
    add(TERM_MOBILITY, rookMobility[popCount(a & M)]);
    if (a & zone) attack += kingAttackWeight[ROOK];
    m += 40;
  }

  // 4.5 Queens: one king-attack weight per queen, however many lines reach the zone.
  for (PieceWalk w(pos.pieces[c][QUEEN]); w;) {
    const int sq = w.next();
    // The diagonal and the straight attacks never share a square: one count serves.
    const Bitboard a = bishopAttacks(sq, occ) | rookAttacks(sq, occ);
    add(TERM_MOBILITY, queenMobility[popCount(a & M)]);
    if (a & zone) attack += kingAttackWeight[QUEEN];
    m += 72;
  }

  // 4.6 Redundant heavy pieces.
  if (rooks >= 2) add(TERM_PIECES, evalParams[P_RPAIR]);
  if (rooks >= 1 && pos.pieces[c][QUEEN]) add(TERM_PIECES, evalParams[P_QPAIR]);

  // 4.7 King attack; only many promoted pieces can pass the flat end of the curve.
  if (attack > KING_ATTACK_SIZE - 1) attack = KING_ATTACK_SIZE - 1;
  add(TERM_KING_ATTACK, kingAttack[attack]);
  if constexpr (Trace) bd->kingAttackSum[c] = attack;
  material = m;
  return acc;
}

// The evaluation proper, after the evalCache has missed (evaluate probes it). With Trace the
// terms are also written to a breakdown and the evalCache is left alone; without it every
// trace statement compiles away.
template <bool Trace>
int evaluateImpl(const Position& pos, EvalBreakdown* bd) {
  // 2. Pawn structure (also for the positions answered by the table below, so that their
  // structure is in the Etable).
  const EtableEntry* entry;
  const ScorePair pawnScore = pawnKingEval(pos, entry);
  const Bitboard P[2] = {pos.pieces[WHITE][PAWN], pos.pieces[BLACK][PAWN]};
  const int stm = sideToMove(pos);

  // 3. King and pawn against king: the exact result from the table. A pawn on its first or
  // last rank (only in a hand-made position) is outside the table and evaluated normally.
  if (pos.phase == 0 && popCount(P[WHITE] | P[BLACK]) == 1 &&
      !(pos.pieces[WHITE][KNIGHT] | pos.pieces[BLACK][KNIGHT]) &&
      ((P[WHITE] | P[BLACK]) & 0x00ffffffffffff00ULL)) {
    int v = kpkScore(pos);
    if (stm == BLACK) v = -v;
    if constexpr (Trace) {
      bd->kpk = true;
      bd->pawnStructure = pawnScore;
      bd->result = v;
    }
    return v;
  }

  const Bitboard occ = occupied(pos);
  const Bitboard pawnAtt[2] = {pawnAttacks(P[WHITE], WHITE), pawnAttacks(P[BLACK], BLACK)};

  // 4. Pieces. Squares count for mobility unless an own pawn stands there or an enemy pawn
  // guards them; an enemy piece on a guarded square still counts. Both sets are made here,
  // beside the occupancy: made inside each colour's copy, the 32-bit program kept the
  // enemy's union from the occupancy in an 8-byte stack slot and read it back as a 16-byte
  // word, a load the processor cannot forward from the store still in flight.
  const Bitboard mobility[2] = {
      ~P[WHITE] & (~pawnAtt[BLACK] | (pos.pieces[BLACK][ALL] ^ P[BLACK])),
      ~P[BLACK] & (~pawnAtt[WHITE] | (pos.pieces[WHITE][ALL] ^ P[WHITE]))};
  int material[2];
  ScorePair acc[2] = {pieceTerms<Trace, WHITE>(pos, *entry, occ, mobility[WHITE], material[WHITE], bd),
                      pieceTerms<Trace, BLACK>(pos, *entry, occ, mobility[BLACK], material[BLACK], bd)};
  auto add = [&](int c, EvalTerm term, ScorePair v) {
    acc[c] = addToSum(acc[c], v);
    if constexpr (Trace) bd->term[term][c] = addPair(bd->term[term][c], v);
  };

  // 5. Pawns against pieces.
  const Bitboard W = P[WHITE], B = P[BLACK];
  add(WHITE, TERM_PAWNS_VS_PIECES, pawnThreat[popCount(pawnAtt[WHITE] & pos.pieces[BLACK][ALL])]);
  add(BLACK, TERM_PAWNS_VS_PIECES, pawnThreat[popCount(pawnAtt[BLACK] & pos.pieces[WHITE][ALL])]);
  const Bitboard outposters[2] = {
      pos.pieces[WHITE][KNIGHT] | pos.pieces[WHITE][BISHOP] | pos.pieces[WHITE][ROOK],
      pos.pieces[BLACK][KNIGHT] | pos.pieces[BLACK][BISHOP] | pos.pieces[BLACK][ROOK]};
  add(WHITE, TERM_PAWNS_VS_PIECES, outpostBonus[popCount(outposters[WHITE] & ~fillDown(pawnAtt[BLACK]))]);
  add(BLACK, TERM_PAWNS_VS_PIECES, outpostBonus[popCount(outposters[BLACK] & ~fillUp(pawnAtt[WHITE]))]);
  add(WHITE, TERM_PAWNS_VS_PIECES, blockedPawns[popCount(B & (occ << 8))]);
  add(BLACK, TERM_PAWNS_VS_PIECES, blockedPawns[popCount(W & (occ >> 8))]);
  add(WHITE, TERM_PAWNS_VS_PIECES,
      minorBehindPawn[popCount((pos.pieces[WHITE][KNIGHT] | pos.pieces[WHITE][BISHOP]) & (W >> 8))]);
  add(BLACK, TERM_PAWNS_VS_PIECES,
      minorBehindPawn[popCount((pos.pieces[BLACK][KNIGHT] | pos.pieces[BLACK][BISHOP]) & (B << 8))]);
  for (int c = 0; c < 2; c++)
    if (popCount(pos.pieces[c][BISHOP]) >= 2) add(c, TERM_PAWNS_VS_PIECES, evalParams[P_BPAIR]);

  // 6. Sum and blend (32-bit arithmetic, wrapping rather than undefined for huge weights).
  const ScorePair total = addPair(addPair(subPair(acc[WHITE], acc[BLACK]), pos.psq), pawnScore);
  const int mg = mgOf(total), eg = egOf(total);
  const int ph = pos.phase < 0 ? 0 : pos.phase > 24 ? 24 : pos.phase;
  int s = int(std::uint32_t(mg) * std::uint32_t(ph) + std::uint32_t(eg) * std::uint32_t(24 - ph));
  const int blended = s;

  // 7. Drawish material.
  s = endgameScale(s, material[WHITE], material[BLACK], W, B, pos.pieces[WHITE][BISHOP],
                   pos.pieces[BLACK][BISHOP], pos.phase);

  // 8. Back to tenths of a centipawn.
  const int r = roundTwentyFourth(s);

  // 9. Side to move and tempo, then centipawns rounded with halves away from zero.
  const int v = stm == WHITE ? r + tempo[ph] : tempo[ph] - r;
  const int result = roundTenth(v);

  if constexpr (Trace) {
    bd->kpk = false;
    bd->psq = pos.psq;
    bd->pawnStructure = pawnScore;
    bd->materialSignature[WHITE] = material[WHITE];
    bd->materialSignature[BLACK] = material[BLACK];
    bd->mg = mg;
    bd->eg = eg;
    bd->phase = ph;
    bd->blended = blended;
    bd->scaled = s;
    bd->rounded = r;
    bd->tempoBonus = tempo[ph];
    bd->result = result;
  } else {
    (void)blended;
    // 10. Store.
    EvalCacheEntry& slot = evalCache[pos.key & (EVAL_CACHE_SIZE - 1)];
    slot.key = pos.key;
    slot.score = result;
  }
  return result;
}

// Out of line, so that a cache answer (more than half of the calls in a search) pays for
// none of the registers and stack the full evaluation saves and restores.
[[gnu::noinline]] int evaluateUncached(const Position& pos) { return evaluateImpl<false>(pos, nullptr); }

}  // namespace

int evaluate(const Position& pos) {
  // 1. Cache.
  const EvalCacheEntry& slot = evalCache[pos.key & (EVAL_CACHE_SIZE - 1)];
  if (slot.key == pos.key) return slot.score;
  return evaluateUncached(pos);
}

int evaluateBreakdown(const Position& pos, EvalBreakdown& out) {
  out = EvalBreakdown{};
  return evaluateImpl<true>(pos, &out);
}

int computePhase(const Position& pos) {
  int phase = 0;
  for (int c = 0; c < 2; c++)
    phase += popCount(pos.pieces[c][BISHOP]) + 2 * popCount(pos.pieces[c][ROOK]) +
             6 * popCount(pos.pieces[c][QUEEN]);
  return phase;
}

ScorePair computePsq(const Position& pos) {
  ScorePair psq = 0;
  for (int c = 0; c < 2; c++)
    for (int t = PAWN; t <= KING; t++)
      for (Bitboard b = pos.pieces[c][t]; b;) psq = addPair(psq, pieceSquare[c][t][popLowBit(b)]);
  return psq;
}
