// The staged move generator: hands out the moves of one node one at a time, best guesses
// first, generating each group only when the previous one is used up.
#include <cstdio>
#include <cstdlib>

#include "movegen/movegen.h"
#include "movegen/orderkeys.h"
#include "movegen/pawnsets.h"
#include "search/search.h"

namespace {

// Stage codes.
enum Stage : int {
  STAGE_HASH = 1,
  STAGE_CAPTURES = 2,
  STAGE_KILLER1 = 3,
  STAGE_KILLER2 = 4,
  STAGE_QUIET = 5,
  STAGE_EVASIONS = 6,
  STAGE_CAPTURES_CHECKS = 7,
  STAGE_DEFERRED = 8,
  STAGE_END = 9,
};

// The stages whose moves pass the exchange test before they leave, as a set of stage codes.
constexpr unsigned EXCHANGE_TESTED_STAGES =
    (1u << STAGE_CAPTURES) | (1u << STAGE_EVASIONS) | (1u << STAGE_CAPTURES_CHECKS);

// One row per mode: full width, first quiescence ply, deeper quiescence, check evasions.
// Modes 1 and 2 have no deferred stage, so there losing captures and checks are dropped.
constexpr int stageSequence[4][10] = {
    {STAGE_HASH, STAGE_CAPTURES, STAGE_KILLER1, STAGE_KILLER2, STAGE_QUIET, STAGE_DEFERRED,
     STAGE_END},
    {STAGE_HASH, STAGE_CAPTURES_CHECKS, STAGE_END},
    {STAGE_HASH, STAGE_CAPTURES, STAGE_END},
    {STAGE_EVASIONS, STAGE_DEFERRED, STAGE_END},
};

// The quiet moves start after the deferred captures; 32 slots are kept for those, more
// when more were deferred, so the reserve never changes the order of anything handed out.
constexpr int QUIET_START = 32;
constexpr int GEN_CAPACITY = int(sizeof(MoveGenerator::moves) / sizeof(MoveGenerator::moves[0]));

[[noreturn]] void assertionFailed(const char* expression) {
  std::fprintf(stderr, "gen: nextMove: Assertion `%s' failed.\n", expression);
  std::abort();
}

// Stable insertion sort, descending by key: an entry moves forward only past entries whose
// key is strictly smaller, so equal keys keep the order the list generators gave them.
// An entry's key is smaller than e's exactly when the entry is below e with its move bits
// cleared, so the entries are compared whole. The entries come from `in` in their order and
// are inserted into `out` (in = out sorts in place: each entry is read before its slot is
// written). Written twice, so that the in-place sort of the short lists need not assume that
// its stores may change what it has still to read.
template <bool InPlace>
inline void insertByKey(const std::int32_t* in, std::int32_t* out, int count) {
  for (int i = InPlace ? 1 : 0; i < count; i++) {
    const std::int32_t e = in[i];
    const std::int32_t keyFloor = std::int32_t(std::uint32_t(e) & 0xffff0000u);
    int j = i;
    for (; j > 0 && out[j - 1] < keyFloor; j--) out[j] = out[j - 1];
    out[j] = e;
  }
}
void sortByKey(std::int32_t* a, int count) { insertByKey<true>(a, a, count); }

// The keys from 4 (king takes pawn) to 94 (pawn takes king) are exactly the capture keys of the
// tactical lists (killers are keyed 1 and 2, other quiet moves 0, en passant, which the
// exchange test skips, 14, promotions and the table move 29998 and up), and each gives back
// its two types: key = 16 * (victim - 1) + 16 - 2 * attacker.
constexpr int CAPTURE_KEY_MIN = 4;
constexpr bool isCaptureKey(int key) { return key >= CAPTURE_KEY_MIN && key <= 94; }
constexpr int victimOfKey(int key) { return (key >> 4) + 1; }
constexpr int attackerOfKey(int key) { return (16 - (key & 15)) >> 1; }
constexpr bool captureKeysDecode() {
  for (int v = PAWN; v <= KING; v++)
    for (int a = PAWN; a <= KING; a++) {
      const int k = captureKey(v, a);
      if (!isCaptureKey(k) || victimOfKey(k) != v || attackerOfKey(k) != a) return false;
    }
  return !isCaptureKey(KEY_FIRST_KILLER) && !isCaptureKey(KEY_PROMOTION);
}
static_assert(captureKeysDecode());

// A stage whose list was just generated into slot 0, keyed: nothing deferred yet, the whole
// list sorted. The table move needs no key of its own in the lists that follow the table-move
// stage: it is among the moves tried there, so its entry is passed over wherever it stands,
// and the others keep their order around it. Only the evasions, which have no such stage,
// key it first.
inline void startSortedStage(MoveGenerator& g, int count) {
  g.count = count;
  g.bad = 0;
  sortByKey(g.moves, g.count);
}

// The quiet moves' keys are history shares below 2048, spread over the whole range, and the
// generators' order runs nearly against the history order: sorted by insertion, a long list
// costs shifts that grow with the square of its length, each ending in a mispredicted loop
// exit. A long list is first ordered by the key's high five bits with one stable counting
// pass; the insertion sort then finds it nearly in order. Both steps are stable, and entries
// of equal keys share their high bits, so the result is the insertion sort's alone.
constexpr int COUNTING_SORT_MIN = 16;  // shorter lists: the insertion sort alone is cheaper
constexpr int QUIET_HIGH_SHIFT = 16 + 6;  // the key's bits 6-10 in the entry
constexpr int QUIET_HIGH_DIGITS = 32;

void sortQuietByKey(std::int32_t* a, int count) {
  if (count < COUNTING_SORT_MIN) {
    sortByKey(a, count);
    return;
  }
  // start[d]: where the entries of high digit d begin, the highest digit first.
  int start[QUIET_HIGH_DIGITS] = {};
  for (int i = 0; i < count; i++) start[(a[i] >> QUIET_HIGH_SHIFT) & (QUIET_HIGH_DIGITS - 1)]++;
  for (int d = QUIET_HIGH_DIGITS - 1, sum = 0; d >= 0; d--) {
    const int n = start[d];
    start[d] = sum;
    sum += n;
  }
  std::int32_t byHigh[GEN_CAPACITY];
  for (int i = 0; i < count; i++) byHigh[start[(a[i] >> QUIET_HIGH_SHIFT) & (QUIET_HIGH_DIGITS - 1)]++] = a[i];
  insertByKey<false>(byHigh, a, count);
}

// The list stages, each out of line: generating, keying and sorting a list needs many
// registers, which the hand-out loop, run for every move, would otherwise save and restore
// at every call. In the 64-bit program their set walks and the sort are kept as plain loops:
// the tactical lists hold a few moves, and the unrolled and peeled copies that the
// profile-guided build made of those loops left the generators' sets and list pointer
// spilled to the stack. (The 32-bit program, short of registers either way, counts more
// instructions with plain loops.) Every call within a stage is inlined (flatten): left to
// the inliner, at the size these functions reach, a few of the small steps (adding an entry,
// keying it, walking a set) stayed calls, a different few after each change of the code. The
// 32-bit capture stage is the exception: flattened, it counted more instructions than with
// the inliner's choice.
#if defined(__x86_64__)
#define LIST_STAGE gnu::noinline, gnu::flatten, gnu::optimize("no-unroll-loops", "no-peel-loops")
#define CAPTURE_STAGE LIST_STAGE
#else
#define LIST_STAGE gnu::noinline, gnu::flatten
#define CAPTURE_STAGE gnu::noinline
#endif
[[CAPTURE_STAGE]] void startCaptures(MoveGenerator& g) {
  startSortedStage(g, genCapturesKeyed(*g.pos, g.moves));
}
[[LIST_STAGE]] void startEvasions(MoveGenerator& g) {
  startSortedStage(g, genEvasionsKeyed(*g.pos, g.moves, g.hashMove, g.firstKiller, g.secondKiller));
}
[[LIST_STAGE]] void startCapturesAndChecks(MoveGenerator& g) {
  startSortedStage(g, genCapturesAndChecksKeyed(*g.pos, g.moves));
}
#undef LIST_STAGE
#undef CAPTURE_STAGE

// The quiet moves in the fixed group order: castling, single pawn steps, knights, bishops,
// rooks, queens, king, double steps.
using QuietGen = int (*)(const Position&, int, Move*);
constexpr QuietGen quietGroups[8] = {genCastling,   genPawnPushes, genKnightQuiet, genBishopQuiet,
                                     genRookQuiet,  genQueenQuiet, genKingQuiet,   genDoubleSteps};

// The piece type each group moves (castling is the king's move).
constexpr int groupType[8] = {KING, PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING, PAWN};

// A quiet move's key: its share of good history, 0 to 2047. Counters below 2^21 (nearly
// always) take the 32-bit division, which gives the same quotient more cheaply, above all
// in the 32-bit build, where a 64-bit division is a library call.
inline int historyKey(std::uint64_t good, std::uint64_t bad) {
  if (((good | bad) >> 21) == 0)
    return int(std::uint32_t(good) * 2048u / (std::uint32_t(good) + std::uint32_t(bad) + 1u));
  return int(good * 2048 / (good + bad + 1));
}

// Most moves each group can write: two castlings, one step per pawn, and per piece of the
// group's type its largest number of quiet moves on an open board.
constexpr int boundFixed[8] = {2, 0, 0, 0, 0, 0, 0, 0};
constexpr int boundPerPiece[8] = {0, 1, 8, 13, 14, 27, 8, 1};
inline int quietBound(const Position& pos, int c, int group) {
  return boundFixed[group] + boundPerPiece[group] * popCount(pos.pieces[c][groupType[group]]);
}

[[gnu::noinline]] void generateQuiet(MoveGenerator& g) {
  const Position& pos = *g.pos;
  const int c = sideToMove(pos);
  const int start = g.bad > QUIET_START ? g.bad : QUIET_START;
  int count = start;

  // Every position of a real game has room for all groups: nine queens and the other pieces
  // bound them by 323 moves. In a set-up position with more pieces than chess allows, a
  // group that might not fit is left out rather than written past the list. The first test
  // gives each piece a queen's 27 moves, one count where the groups' own bounds take eight;
  // where it fails, those decide group by group, and the groups of a list their sum would
  // have passed all fit anyway.
  const bool roomy = start + 2 + 27 * popCount(pos.pieces[c][ALL]) <= GEN_CAPACITY;
  for (int group = 0; group < 8; group++) {
    if (!roomy && count + quietBound(pos, c, group) > GEN_CAPACITY) continue;
    const int added = quietGroups[group](pos, c, g.moves + count);
    // Each group moves one piece type, so the history row is known for the whole group.
    const std::uint64_t* good = historyGood[c][groupType[group]];
    const std::uint64_t* bad = historyBad[c][groupType[group]];
    for (int i = count; i < count + added; i++) {
      const Move m = g.moves[i];
      g.moves[i] = withKey(m, historyKey(good[moveTo(m)], bad[moveTo(m)]));
    }
    count += added;
  }
  sortQuietByKey(g.moves + start, count - start);
  g.n = start;
  g.count = count;
}

}  // namespace

void genInit(const Position& pos, MoveGenerator& g, int mode, Move hashMove, Move firstKiller,
             Move secondKiller) {
  g.pos = &pos;
  g.mode = mode;
  g.hashMove = hashMove;
  g.firstKiller = firstKiller;
  g.secondKiller = secondKiller;
  // Without a table move the table-move stage (first in every mode that has one) would hand
  // out nothing: start after it.
  g.stageIndex = hashMove == 0 && stageSequence[mode & 3][0] == STAGE_HASH ? 1 : 0;
  g.stage = 0;
  g.count = 0;
  g.n = 0;
  g.bad = 0;
  g.tc = 0;
}

Move nextMove(MoveGenerator& g) {
  for (;;) {
    if (g.n < g.count) {
      const std::int32_t entry = g.moves[g.n++];
      const Move m = entry & 0xffff;
      bool tried = false;
      for (int i = 0; i < g.tc; i++) tried |= g.tried[i] == m;
      if (tried) continue;
      // Losing captures wait for stage 8 (or are dropped where there is none). The exchange
      // test runs only here, for the move about to leave, never for the whole list; en
      // passant, castling and promotions are not tested.
      // A capture's key names both types, which spares the test two type lookups.
      if (((EXCHANGE_TESTED_STAGES >> g.stage) & 1) && moveKind(m) <= KIND_DOUBLE) {
        const int key = keyOf(entry);
        // A capture of a piece worth at least the mover needs no call. Keys below the
        // captures' (the quiet moves of the tactical lists) take nothing.
        bool losing;
        if (isCaptureKey(key)) {
          const int victim = victimOfKey(key), mover = attackerOfKey(key);
          losing = seeValue[victim] < seeValue[mover] && seeNegative(*g.pos, m, victim, mover);
        } else if (key < CAPTURE_KEY_MIN) {
          const Bitboard* own = g.pos->pieces[sideToMove(*g.pos)];
          losing = seeNegative(*g.pos, m, NO_PIECE, typeOn(own, moveFrom(m)));
        } else {
          losing = seeNegative(*g.pos, m);
        }
        if (losing) {
          g.moves[g.bad++] = m;  // a slot already consumed
          continue;
        }
      }
      return m;
    }

    g.stage = stageSequence[g.mode & 3][g.stageIndex++];
    g.count = 0;
    g.n = 0;
    switch (g.stage) {
      case STAGE_HASH:
      case STAGE_KILLER1:
      case STAGE_KILLER2: {
        std::int32_t& x = g.stage == STAGE_HASH      ? g.hashMove
                          : g.stage == STAGE_KILLER1 ? g.firstKiller
                                                     : g.secondKiller;
        if (x == 0) break;
        if ((x >> 12) == KIND_EP) {  // never accepted from outside the generator
          x = 0;
          break;
        }
        bool tried = false;
        for (int i = 0; i < g.tc; i++) tried |= g.tried[i] == x;
        if (tried) break;
        if (g.tc > 3) assertionFailed("g->tc < 4");
        g.tried[g.tc++] = x;
        if (isPseudoLegal(*g.pos, x)) return x;
        break;
      }
      case STAGE_CAPTURES:
        startCaptures(g);
        break;
      case STAGE_EVASIONS:
        startEvasions(g);
        break;
      case STAGE_CAPTURES_CHECKS:
        startCapturesAndChecks(g);
        break;
      case STAGE_QUIET:
        generateQuiet(g);
        break;
      case STAGE_DEFERRED:
        if (g.n != 0) assertionFailed("g->n == 0");
        g.count = g.bad;
        break;
      default:  // STAGE_END; it stays the current stage, so a further call returns 0 again
        g.stageIndex--;
        return 0;
    }
    // More than three recorded moves stop the program before a list hands out its first
    // entry. Only the single-move stages add to `tried`, so one test per list does what a
    // test per entry would.
    if (g.tc > 3 && g.n < g.count) assertionFailed("g->tc < 4");
  }
}

int isPseudoLegal(const Position& pos, Move m) {
  const int c = sideToMove(pos);
  const int f = moveFrom(m);
  const int t = moveTo(m);
  const int kind = moveKind(m);
  const Bitboard occ = occupied(pos);

  if (m == 0 || kind == KIND_EP) return 0;
  if (kind == KIND_CASTLE) {
    Move castles[2];
    const int n = genCastling(pos, c, castles);
    for (int i = 0; i < n; i++)
      if (castles[i] == (m & 0xffff)) return 1;
    return 0;
  }
  const Bitboard* own = pos.pieces[c];
  if (!((own[ALL] >> f) & 1) || ((own[ALL] >> t) & 1)) return 0;

  int p = KING;
  while (p > PAWN && !((own[p] >> f) & 1)) p--;
  const bool victim = (pos.pieces[c ^ 1][ALL] >> t) & 1;
  if (kind == KIND_DOUBLE && p != PAWN) return 0;

  switch (p) {
    case PAWN: {
      const int d = c == WHITE ? 8 : -8;
      const int s1 = f + d;
      if (s1 < 0 || s1 > 63) return 0;  // a pawn set up on its last rank has no step
      if (victim) {
        const int df = (t & 7) - (s1 & 7);
        return (t >> 3) == (s1 >> 3) && (df == 1 || df == -1);
      }
      if ((occ >> s1) & 1) return 0;
      if (t == s1) return 1;
      return ((relativeRank[1][c] >> f) & 1) && kind == KIND_DOUBLE &&
             !((occ >> (s1 + d)) & 1) && t == s1 + d;
    }
    case KNIGHT: return (knightAttacks[f] >> t) & 1;
    case BISHOP: return ((diagonalLines[f] >> t) & 1) && !(between[f][t] & occ);
    case ROOK: return ((straightLines[f] >> t) & 1) && !(between[f][t] & occ);
    case QUEEN: return ((queenLines[f] >> t) & 1) && !(between[f][t] & occ);
    default: return (kingAttacks[f] >> t) & 1;
  }
}
