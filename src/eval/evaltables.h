// The evaluation's own tables and helpers: shared by the files of src/eval, the evaluation's
// unit tests and varn-tool. The other subsystems include eval/eval.h only.
#pragma once

#include "eval/eval.h"

// ---------------------------------------------------------------------------------------
// Weights by name. The enumerators follow the fixed order of evalParams.
enum EvalParam : int {
  P_PMOB, P_NMOB, P_BMOB, P_RMOB, P_ROPEN, P_RHALF, P_QMOB, P_BLOCKEDOPEN, P_KPPDIST,
  P_NTABM, P_BTABM, P_RTABM, P_QTABM, P_KTABM, P_LUFTP, P_KSAREA, P_KSDEFM, P_KSATTM,
  P_PTHREAT, P_OUTPOST, P_MINORBEHIND, P_PVAL, P_NVAL, P_BVAL, P_RVAL, P_QVAL, P_BPAIR,
  P_RPAIR, P_QPAIR, P_PDOUBLED, P_PREDUNDANT, P_ISLANDS, P_ISOH, P_ISOO, P_DUOFENDED,
  P_PBKWD, P_PASSED, P_PPINC, P_PTABM, P_NWP, P_BWP, P_RWP, P_HMB,
};
static_assert(P_HMB + 1 == EVAL_PARAM_COUNT, "one enumerator per weight");

// Converts a personality-file number: C's base-10 rules (leading white space, a sign, digits
// up to the first non-digit, no digits gives 0), saturating at the 64-bit range as the
// 64-bit build's strtol does, so both builds read the same value.
std::int64_t parseWeightNumber(const char* text);

// ---------------------------------------------------------------------------------------
// Derived tables (rebuildEvalTables). The count tables have the documented 9 or 18 entries
// followed by the same formula up to 64, so that a position set up with more pawns or
// pieces than a game can reach still indexes inside them.
constexpr int COUNT_TABLE_SIZE = 65;
constexpr int KING_ATTACK_SIZE = 96;

extern ScorePair islandPenalty[256];
extern ScorePair knightMobility[16];
extern ScorePair bishopMobility[16];
extern ScorePair rookMobility[16];
extern ScorePair queenMobility[32];
extern ScorePair kingAttack[KING_ATTACK_SIZE];
extern ScorePair kingPasserDistance[8];
extern ScorePair doubledPenalty[COUNT_TABLE_SIZE];
extern ScorePair duoBonus[COUNT_TABLE_SIZE];
extern ScorePair isolatedClosed[COUNT_TABLE_SIZE];
extern ScorePair isolatedOpen[COUNT_TABLE_SIZE];
extern ScorePair backwardPenalty[COUNT_TABLE_SIZE];
extern ScorePair backwardOpen[COUNT_TABLE_SIZE];
extern ScorePair knightPawns[COUNT_TABLE_SIZE];
extern ScorePair bishopOtherColour[COUNT_TABLE_SIZE];
extern ScorePair bishopSameColour[COUNT_TABLE_SIZE];
extern ScorePair rookPawns[COUNT_TABLE_SIZE];
extern ScorePair blockedPawns[COUNT_TABLE_SIZE];
extern ScorePair minorBehindPawn[COUNT_TABLE_SIZE];
extern ScorePair pawnThreat[COUNT_TABLE_SIZE];
extern ScorePair outpostBonus[COUNT_TABLE_SIZE];
extern ScorePair pawnControl[COUNT_TABLE_SIZE];
extern int tempo[64];
extern ScorePair shelter[8];
extern ScorePair storm[8];
extern ScorePair passedBase[2][64];
extern ScorePair passedFree[2][64];
extern ScorePair passedBlocked[2][64];
extern ScorePair candidateBonus[2][64];

// Constant shapes.
extern const int kingAttackWeight[7];  // knight 9, bishop 4, rook 6, queen 5
extern Bitboard adjacentFrontSpan[2][64];

constexpr Bitboard LIGHT_SQUARES = 0x55aa55aa55aa55aaULL;
constexpr Bitboard DARK_SQUARES = ~LIGHT_SQUARES;

// ---------------------------------------------------------------------------------------
// The evaluation's running sums of score pairs. addPair clears the carry out of both lanes
// with a 64-bit mask, which the 64-bit program rebuilds with a ten-byte move before nearly
// every use (no register is free to keep it in). Here only the end-game lane's carry (bit
// 31) is cleared after each addition, by one btr; the middle-game lane's carry (bit 63) is
// left where it is: carries run only upwards, so it never reaches a lane, and the addPair
// and subPair that take the sums in the end clear it.
inline ScorePair addToSum(ScorePair sum, ScorePair v) {
#if defined(__x86_64__)
  ScorePair s = sum + v;
  asm("btrq $31, %0" : "+r"(s) : : "cc");
  return s;
#else
  return addPair(sum, v);  // the 32-bit program adds its pairs in SSE registers, masked alike
#endif
}

// ---------------------------------------------------------------------------------------
// Caches.
struct EtableEntry {
  std::uint64_t key;          // pawnKingKey; 0 marks an empty entry
  ScorePair score;            // pawn structure, white minus black
  std::uint8_t passers[2][8]; // advanced passed pawns per colour, ascending, 0-padded
};
static_assert(sizeof(EtableEntry) == 32, "an Etable entry is 32 bytes");

constexpr int ETABLE_SIZE = 1 << 17;
constexpr int EVAL_CACHE_SIZE = 4096;

struct alignas(8) EvalCacheEntry {
  std::uint64_t key;
  std::int32_t score;
};

// Each search thread has its own caches (the main thread's are made at start-up).
extern THREAD_OWN EtableEntry* etable;  // ETABLE_SIZE entries
extern THREAD_OWN EvalCacheEntry evalCache[EVAL_CACHE_SIZE];

// ---------------------------------------------------------------------------------------
// Pawn structure and king shelter: the score (white minus black) and the entry holding it.
ScorePair pawnKingEval(const Position& pos, const EtableEntry*& entry);

// ---------------------------------------------------------------------------------------
// Endgame knowledge.
constexpr int KPK_BYTES = 24576;
extern std::uint8_t kpkTable[KPK_BYTES];
void initKpk();
// Squares in the table's orientation (the attacker's pawn runs towards rank 1); the probe
// mirrors files e-h itself. True when the side with the pawn wins.
bool kpkProbe(int attackingKing, int pawn, int defendingKing, bool defenderToMove);
int kpkScore(const Position& pos);
int endgameScale(int s, int mWhite, int mBlack, Bitboard whitePawns, Bitboard blackPawns,
                 Bitboard whiteBishops, Bitboard blackBishops, int phase);

// ---------------------------------------------------------------------------------------
// The terms of one evaluation, for varn-tool; evaluate itself never fills one.
enum EvalTerm : int {
  TERM_PASSED, TERM_MOBILITY, TERM_KING_ATTACK, TERM_PIECES, TERM_PAWNS_VS_PIECES,
  TERM_COUNT
};

struct EvalBreakdown {
  ScorePair term[TERM_COUNT][2];  // per colour
  ScorePair psq;                  // material and piece-square values, white minus black
  ScorePair pawnStructure;        // white minus black
  int kingAttackSum[2];
  int materialSignature[2];
  int mg, eg;                     // the blended lanes
  int phase;                      // min(phase, 24)
  int blended;                    // mg * phase + eg * (24 - phase)
  int scaled;                     // after the endgame scaling
  int rounded;                    // scaled / 24, in tenths of a centipawn
  int tempoBonus;
  int result;                     // centipawns, side to move
  bool kpk;                       // answered by the king-and-pawn table
};

// Evaluates without touching the evalCache and fills the breakdown; returns evaluate's result.
int evaluateBreakdown(const Position& pos, EvalBreakdown& out);
