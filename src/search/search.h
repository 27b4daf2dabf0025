// Search: search-wide state, iterative deepening, root, principal-variation, zero-window and
// quiescence searches, killers and history, transposition table.
#pragma once

#include <atomic>

#include "board/board.h"

// ---------------------------------------------------------------------------------------
// Score conventions (centipawns, side to move's view).
constexpr int MATE = 32000;
constexpr int INFINITE = 32001;
constexpr int MATE_BOUND = 31800;

constexpr int matedIn(int ply) { return ply - MATE; }
constexpr int scoreToTT(int s, int ply) {
  return s >= MATE_BOUND ? s + ply : s <= -MATE_BOUND ? s - ply : s;
}
constexpr int scoreFromTT(int s, int ply) {
  return s >= MATE_BOUND ? s - ply : s <= -MATE_BOUND ? s + ply : s;
}
void scoreText(int score, char* out);  // "cp N" or "mate N"; out: at least 16 characters

constexpr int PV_LENGTH = 64;  // a variation: moves from index 0, ended by the first 0

// ---------------------------------------------------------------------------------------
// Search-wide state.
extern THREAD_OWN std::uint32_t tickCount;
// Set by "stop" and at the hard deadline; every search thread unwinds on it.
extern std::atomic<int> abortSearch;
extern int ponderMode;          // 1 while pondering; "ponderhit" clears it
extern int stopAfterIteration;
extern double searchStart;
extern double hardDeadline;
// The moment (on monotonicNow) by which "bestmove" must be out, set by the interpreter from
// the clock when "go" (or, for a ponder search, "ponderhit") arrives; about 1e300 when the
// search has no clock. Like the hard deadline it interrupts only after the first iteration
// has finished: a move that iteration has not searched may hang a piece or miss a mate in one.
extern double answerDeadline;
// The moment (on monotonicNow) when the side's clock or the "movetime" itself runs out, the
// reserve not taken off; about 1e300 without one. A search started at or after it answers
// at once with the first legal move: only there is no time at all left to search.
extern double clockGoneAt;
// The bound of the first iteration (on monotonicNow): nine tenths of the clock or the
// "movetime" gone, counted like the answer deadline; about 1e300 without one. The first
// iteration usually costs well under a millisecond, but a board full of queens can make it
// take seconds.
extern double lastMomentAt;
// How far the search's first iteration has got; the deadlines that interrupt the search
// depend on it:
//   FIRST_ITERATION_RUNNING  only lastMomentAt interrupts (the answer is the first legal move);
//   ROOT_MOVE_SCORED         a root move of the first iteration has its score: the hard
//                            deadline, counted from a budget of at least 5 ms, interrupts
//                            too (the answer is the best move searched so far);
//   FIRST_ITERATION_DONE     the first iteration has finished (or has been stopped): the hard
//                            deadline and the answer deadline interrupt.
enum FirstIterationStage { FIRST_ITERATION_RUNNING, ROOT_MOVE_SCORED, FIRST_ITERATION_DONE };
extern int firstIterationStage;
// The hard deadline while the first iteration runs (on clockNow, as the hard deadline).
extern double firstIterationHardDeadline;
extern THREAD_OWN Move easyMove;
extern THREAD_OWN int bestChanges;
extern int firstSearch;
extern double totalMoveTime;
// A cap on the nodes of one search, 0 for none. The engine never sets it: it is there for
// in-process drivers (the fuzz targets) that must keep every search cheap whatever the input
// asks for. It is looked at with the clock, so a search stops within about a thousand node
// entries past it, as if "stop" had come, pondering or not.
extern std::uint64_t searchNodeCap;

// The analysis settings of one search, all inert at their defaults. The interpreter sets
// them before each search ("MultiPV", "go nodes", "go mate", "go searchmoves").
extern int multiPV;               // root lines searched and reported, 1..MAX_MULTIPV; 1: one
constexpr int MAX_MULTIPV = 256;  // as many lines as a root can have moves
// "go nodes": the search ends near this many nodes, once its first iteration has finished
// (checked with the clock, every 1024 node entries); 0 for none.
extern std::uint64_t nodeLimit;
// "go mate": the search ends when it has found a mate in at most this many moves; 0 for none.
extern int mateLimit;
// Set by a ponder search that has found a mate and deepens on for a shorter one: "ponderhit"
// then ends it at once, with the mate.
extern int answerOnPonderhit;

// Playing strength (strength.cpp): "UCI_LimitStrength", "UCI_Elo" and "Strength Seed". A
// level below ELO_MAX searches a node budget per move and plays one of its best root lines
// within a margin of the best; at ELO_MAX and with the limit off the search is full strength.
constexpr int ELO_MIN = 1200;
constexpr int ELO_MAX = 2200;  // Varn's own full strength on Stockfish's scale at 10+0.1
constexpr int ELO_DEFAULT = 1500;
constexpr int STRENGTH_LINES = 4;  // root lines a level below full strength chooses among
extern int limitStrength;          // "UCI_LimitStrength"
extern int strengthElo;            // "UCI_Elo", ELO_MIN..ELO_MAX
extern std::uint32_t strengthSeed; // "Strength Seed": 0 draws a fresh seed for every game
struct StrengthLevel {
  bool active = false;      // false: full strength, nothing below applies
  std::uint64_t nodes = 0;  // node budget per move
  int lines = 1;            // root lines searched (at least; "MultiPV" may ask for more)
  int margin = 0;           // centipawns below the best line that the played line may be
};
StrengthLevel strengthLevel(int elo);
StrengthLevel currentStrengthLevel();  // of the options' settings
// "ucinewgame": the seed of the game's choices (the option's, or a fresh one).
void seedNewGame();
// The number a level's choice at a root of this key draws on: the same for the same game
// seed and position.
std::uint64_t strengthDraw(std::uint64_t positionKey);
// The line to play among count lines, best first: one within margin of scores[0], picked by
// draw with weights that fall with the distance from the best. 0 when margin is 0.
int chooseLine(const int* scores, int count, int margin, std::uint64_t draw);
// The margin of the running search's choice, 0 for none (the best line is played). Set by the
// interpreter for each "go" from the level.
extern int choiceMargin;
// Set by the interpreter when nodeLimit is a level's budget: the budget then ends pondering
// and infinite searches too, whose answer still waits for "ponderhit" or "stop" (a level's
// move is worked out in its nodes, the pondering time adds none). levelBudgetSpent tells the
// search that the budget, and not "stop" or a clock, ended it.
extern int levelBudget;
extern int levelBudgetSpent;

// True when the child (just made) repeats an earlier position with the same side to move.
bool isRepetition(const Position& child);

// ---------------------------------------------------------------------------------------
// The searches.
int iterate(Position& root, int depthLimit, double budget);

// The root moves the search plays (rootmoves.cpp): every legal move of the root that the
// staged generator hands out (no under-promotions), in its order, kept to the moves of
// restrictRootMoves when there are any. Returns their count; the node count is left as it was.
int legalRootMoves(const Position& root, Move* out);
// "go searchmoves": only these moves at the root (n = 0: all). The interpreter checks them
// against legalRootMoves first, so that the restriction never leaves the root without a move.
void restrictRootMoves(const Move* moves, int n);
// Waits, reading the input, until the answer may go out: while pondering until "ponderhit"
// or "stop"; with untilStop (an infinite search) until "stop". Returns at once otherwise.
void holdAnswer(bool untilStop);
int searchRoot(Position& root, int depth, int alpha, int beta, Move* pv);
int searchPV(Position& pos, int alpha, int beta, int depth, int ply, Move* pv);
int search(Position& pos, int beta, int depth, int ply, Move* pv, Move exclude);
int qsearch(Position& pos, int alpha, int beta, int qdepth, int ply, Move* pv);

// ---------------------------------------------------------------------------------------
// The search threads: the main thread (index 0, the one that reads the input) and, with
// the "Threads" option above 1, helpers that search the same root beside it and share the
// transposition table (threads.cpp).
extern THREAD_OWN int searchThreadIndex;
// Between searches: count threads in all, the main thread included (the helpers are ended
// and started afresh, unless that many run already). Returns how many there are now: fewer
// when the system refuses a thread, or beyond the 32-bit program's 64.
constexpr int MAX_THREADS = 256;  // the option's range is 1..MAX_THREADS
int setSearchThreads(int count);
int searchThreadCount();
// iterate's calls: the helpers set off on root, and stopped and parked again.
void startHelpers(const Position& root, int depthLimit);
void stopHelpers();
// The helpers' history cleared before their next search, as the main thread's is when
// firstSearch asks for it (the first search, "Clear Hash").
void clearHelperHistory();
// "quit": stops and ends the helpers, searching or parked.
void endSearchThreads();
// The nodes of the current search over all threads (the helpers' as last published, at
// most about a thousand node entries behind).
std::uint64_t searchNodes();

// ---------------------------------------------------------------------------------------
// Killers and history.
constexpr int KILLER_PLIES = 128;
extern THREAD_OWN Move killer1[KILLER_PLIES];
extern THREAD_OWN Move killer2[KILLER_PLIES];
extern THREAD_OWN Move checkKiller1[KILLER_PLIES];
extern THREAD_OWN Move checkKiller2[KILLER_PLIES];
extern THREAD_OWN std::uint64_t historyGood[2][8][64];
extern THREAD_OWN std::uint64_t historyBad[2][8][64];
void ageHistory();

// ---------------------------------------------------------------------------------------
// Transposition table: buckets of four 16-byte entries.
//
// An entry as the probe hands it out.
struct TransEntry {
  std::uint64_t key;    // 0 marks an empty slot
  std::int16_t score;   // mate scores relative to the storing node
  std::int16_t move;
  std::int16_t depth;   // half-plies; the quiescence search stores 0 or -2
  std::uint8_t type;    // 1 upper bound, 2 lower bound, 3 exact
  std::uint8_t age;
};
static_assert(sizeof(TransEntry) == 16, "a table entry is 16 bytes");

// An entry as the table holds it: the same 16 bytes, the last 8 of them one data word (bits
// 0-15 score, 16-31 move, 32-47 depth, 48-55 type, 56-63 age: TransEntry's layout read as a
// little-endian word), the first 8 the key XORed with that word. Every search thread reads
// and writes the entries without a lock, each word at once, so that two stores into one slot
// at the same time may leave the key word of one beside the data word of the other: such an
// entry decodes to neither key and is never used. An all-zero slot decodes to key 0, empty.
struct TransSlot {
  std::uint64_t lock;  // key ^ data
  std::uint64_t data;
};
static_assert(sizeof(TransSlot) == 16, "a table entry is 16 bytes");

struct alignas(64) TransBucket {
  TransSlot slot[4];
};
static_assert(sizeof(TransBucket) == 64, "a bucket is one 64-byte block");

struct TransTable {
  std::int32_t count;   // buckets, a power of two
  std::int32_t mask;    // count - 1
  std::int32_t age;     // search generation 0..255
  TransBucket* table;   // null when switched off
};

extern TransTable tt;  // the process's table

TransTable ttAlloc(int megabytes);
void ttClear(TransTable& t);
void ttNewSearch(TransTable& t);
void ttFree(TransTable& t);
// The words of a slot are read and written one at a time, each whole (relaxed atomic
// accesses: plain loads and stores of the processor, which another thread may interleave
// with its own). The 32-bit program reads a word as its two 32-bit halves, high half first:
// the entries of a bucket share the key's low bits that chose it, so nearly every other
// entry already differs in the high half, and one compare with that half in a register
// rejects it. A half torn from its other half is caught like a torn entry.
namespace ttwords {
using Half = std::uint32_t __attribute__((may_alias));
inline std::uint64_t loadWord(const std::uint64_t& w) { return __atomic_load_n(&w, __ATOMIC_RELAXED); }
inline std::uint32_t loadHalf(const std::uint64_t& w, int i) {
  return __atomic_load_n(reinterpret_cast<const Half*>(&w) + i, __ATOMIC_RELAXED);
}
// The data word's two halves: score and move below, depth, type and age above.
inline TransEntry decode(std::uint64_t key, std::uint32_t low, std::uint32_t high) {
  TransEntry e;
  e.key = key;
  e.score = std::int16_t(low);
  e.move = std::int16_t(low >> 16);
  e.depth = std::int16_t(high);
  e.type = std::uint8_t(high >> 16);
  e.age = std::uint8_t(high >> 24);
  return e;
}
}  // namespace ttwords

// The entry that holds key, copied into found with its fields decoded; false when none does.
// Inline: every node probes.
inline bool ttProbe(const TransTable& t, std::uint64_t key, TransEntry& found) {
  using namespace ttwords;
  if (!t.table) return false;
  const TransSlot* slot = t.table[key & std::uint32_t(t.mask)].slot;
  for (int i = 0; i < 4; i++) {
#if defined(__x86_64__)
    const std::uint64_t data = loadWord(slot[i].data);
    if ((loadWord(slot[i].lock) ^ data) == key) {
      found = decode(key, std::uint32_t(data), std::uint32_t(data >> 32));
      return true;
    }
#else
    const std::uint32_t high = loadHalf(slot[i].data, 1);
    if ((loadHalf(slot[i].lock, 1) ^ high) != std::uint32_t(key >> 32)) continue;
    const std::uint32_t low = loadHalf(slot[i].data, 0);
    if ((loadHalf(slot[i].lock, 0) ^ low) == std::uint32_t(key)) {
      found = decode(key, low, high);
      return true;
    }
#endif
  }
  return false;
}
// A slot's fields as the probe would hand them out (its key 0 when it is empty).
TransEntry ttDecode(const TransSlot& s);
// Starts loading the line at p into the cache. Changes nothing but timing. The instruction
// is written out: GCC counts __builtin_prefetch as free of side effects, so a function that
// only reads memory and prefetches is pure to it, and a call of one that was not inlined
// early is deleted as dead (a helper that guessed a child's bucket and prefetched it lost
// every prefetch that way).
inline void prefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}
// Starts loading the bucket of key, so that the probe at the child's entry finds it in the
// cache instead of waiting on main memory. Without this prefetch the bench takes 6 to 7 %
// longer.
inline void ttPrefetch(const TransTable& t, std::uint64_t key) {
  if (t.table) prefetchLine(&t.table[key & std::uint32_t(t.mask)]);
}
void ttStore(TransTable& t, std::uint64_t key, int depth, int score, int type, Move move);
