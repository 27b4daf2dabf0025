// Evaluation: the 43 weights and the personality file, the tables derived from them, the
// evaluation of a position, pawn structure and king shelter, endgame knowledge and caches.
#pragma once

#include "board/board.h"

constexpr int EVAL_PARAM_COUNT = 43;

// The weights in their fixed order (the order in which the personality loader compares
// names). Units: tenths of a centipawn.
extern ScorePair evalParams[EVAL_PARAM_COUNT];
extern const char* const evalParamNames[EVAL_PARAM_COUNT];
void setDefaultEvalParams();

// Replaces the weights from a personality file and rebuilds the tables; reports on
// standard output. Returns how many weights the file set, -1 when no file was read.
// Must not be called while a search runs.
int loadPersonality(const char* fileName);

// Start-up: default weights, endgame tables and the derived tables (caches emptied).
void initEval();
// Derived tables from evalParams; ends by emptying the transposition table and both caches.
void rebuildEvalTables();

// Derived tables that other subsystems read.
extern ScorePair pieceSquare[2][8][64];  // material plus piece-square value
extern int pieceValue[7];                // centipawns, for the quiescence search's delta test

// Static score in centipawns for the side to move.
int evaluate(const Position& pos);
int computePhase(const Position& pos);
ScorePair computePsq(const Position& pos);

// Pawn-structure cache counters, cumulative over the life of the process.
extern std::uint64_t etableProbes;
extern std::uint64_t etableHits;
// The pawn-structure cache's entry for a pawn-and-king key, for the searches to prefetch
// (one call, inlined by the link-time optimiser: the address only, no memory read).
const void* pawnCacheEntry(std::uint64_t pawnKingKey);
void clearEvalCaches();
