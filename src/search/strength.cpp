// Playing strength ("UCI_LimitStrength", "UCI_Elo"): a level below full strength is made of
// two things a person recognises in a weaker player, neither of them tied to the machine or
// the clock:
//   - a node budget per move that grows with the level: a weak level looks less far ahead
//     and misses deeper tactics, but still sees what hangs (the quiescence search runs at
//     every budget), so it does not leave a queen en prise;
//   - a choice among the best root lines (several lines searched, as "MultiPV" searches them)
//     of the moves whose score is within a margin of the best one, which shrinks with the
//     level: a weak level plays a reasonable move that is not the best one, and never one its
//     own search rates worse than the best by more than the margin.
// The choice draws on a number made from the game's seed and the root position, so the same
// seed and position give the same move (a test pins a level's choice), and a fresh seed per
// game ("Strength Seed" 0) makes the games of a match differ.
//
// Nothing here runs while the limit is off: the searches' hot paths are those of full
// strength, and so is the node signature.
#include <cmath>

#include "driver/driver.h"
#include "search/search.h"

int limitStrength = 0;
int strengthElo = ELO_DEFAULT;
std::uint32_t strengthSeed = 0;

namespace {

std::uint64_t gameSeed = 0;
std::uint64_t gamesSeeded = 0;

// SplitMix64's finaliser: a well-mixed 64-bit number from any 64-bit input.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The levels' knobs at their anchor points; between two anchors the node budget is
// interpolated on a log scale (the strength of a search grows about evenly with each doubling
// of its nodes) and the margin linearly. From ELO_MAX on the level is full strength. The
// figures are fitted by games against Stockfish's levels (scripts/strength-calibration.sh,
// its games in bench/strength/; the guide's "Playing strength" section has the table).
struct Anchor {
  int elo;
  double nodes;  // per move
  int margin;    // centipawns below the best line that a chosen line may be
};
constexpr Anchor ANCHORS[] = {
    {ELO_MIN, 530, 120},
    {1600, 17000, 80},
    {1800, 60000, 58},
    {2000, 750000, 35},
    {ELO_MAX, 3000000, 0},
};
constexpr int ANCHOR_COUNT = int(sizeof ANCHORS / sizeof ANCHORS[0]);
static_assert(ANCHORS[0].elo == ELO_MIN && ANCHORS[ANCHOR_COUNT - 1].elo == ELO_MAX);

}  // namespace

StrengthLevel strengthLevel(int elo) {
  StrengthLevel level;
  if (elo >= ELO_MAX) return level;  // full strength
  if (elo < ELO_MIN) elo = ELO_MIN;
  int i = 0;
  while (ANCHORS[i + 1].elo < elo) ++i;
  const Anchor& a = ANCHORS[i];
  const Anchor& b = ANCHORS[i + 1];
  const double t = double(elo - a.elo) / double(b.elo - a.elo);
  level.active = true;
  level.nodes = std::uint64_t(a.nodes * std::pow(b.nodes / a.nodes, t));
  level.margin = int(a.margin + t * (b.margin - a.margin) + 0.5);
  level.lines = level.margin > 0 ? STRENGTH_LINES : 1;
  return level;
}

StrengthLevel currentStrengthLevel() {
  return limitStrength ? strengthLevel(strengthElo) : StrengthLevel{};
}

void seedNewGame() {
  ++gamesSeeded;
  gameSeed = strengthSeed != 0 ? mix(strengthSeed)
                               : mix(std::uint64_t(monotonicNow() * 1e9) ^ mix(gamesSeeded));
}

std::uint64_t strengthDraw(std::uint64_t positionKey) {
  if (gamesSeeded == 0) seedNewGame();
  return mix(gameSeed ^ positionKey);
}

int chooseLine(const int* scores, int count, int margin, std::uint64_t draw) {
  if (count <= 1 || margin <= 0) return 0;
  // Each line within the margin is weighted by how close it is to the best: the best line is
  // the likeliest, a line at the margin's edge the least likely.
  const int best = scores[0];
  std::uint64_t total = 0;
  for (int i = 0; i < count; ++i)
    if (best - scores[i] <= margin) total += std::uint64_t(margin + 1 - (best - scores[i]));
  std::uint64_t pick = draw % total;
  for (int i = 0; i < count; ++i) {
    if (best - scores[i] > margin) continue;
    const std::uint64_t w = std::uint64_t(margin + 1 - (best - scores[i]));
    if (pick < w) return i;
    pick -= w;
  }
  return 0;
}
