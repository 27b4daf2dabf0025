// varn-tool tune -o OUT [-from FILE] [-seed N] [options] INPUT...: fits the 86 numbers of a
// personality (43 weights, middle and end game) to the results of games.
//
// 0. OUT must be writable and FILE readable (a folder is neither): both are checked before
//    any input is read, since reading and fitting may take minutes.
// 1. Inputs: PGN files (a name ending in .pgn, or a text starting with a tag, a byte-order
//    mark before it allowed) and files of labelled positions (any other). A game or line that
//    cannot be read is reported and left out; games without a result are left out too, and
//    each file's line of counts says how many games it held and why those not used were not.
// 2. A share of the games (not of the positions: the positions of one game are alike) is
//    put aside for validation, chosen at random from the seed.
// 3. Positions: from every game, past its opening plies, the quiet ones (side to move not
//    in check, and the quiescence search scoring it as the static evaluation does, with
//    the starting weights), and of those at most a given number a game, chosen at random.
//    Labelled positions are taken as they are: whoever labelled them chose them.
// 4. The result scale K of the prediction sigmoid(K * eval) is fitted once, with the
//    starting weights, to the training positions (or given with -k).
// 5. Local search over the 86 numbers (the method hand-written evaluations are usually
//    tuned with): each number in turn is moved up by its step (at first a twentieth of its
//    value, at least 1) and, failing that, down; a move is kept when it lowers the training
//    error, the mean square of result minus prediction. A number that moves neither way has
//    its step halved (down to 1). After
//    each pass over all numbers the validation error is measured; the search stops when it
//    has not improved for two passes, and the weights with the best validation error are
//    written.
//
// Every weight change rebuilds the evaluation's tables and empties its caches
// (rebuildEvalTables), and every position's material and piece-square sum is computed
// again: all of them derive from the weights.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "tools/varn-tool/arguments.h"
#include "tools/varn-tool/chess/chess.h"
#include "tools/varn-tool/tool.h"
#include "tools/varn-tool/tuning/labels.h"
#include "tools/varn-tool/tuning/tuner.h"

namespace {

struct Options {
  std::string out;
  std::string from;
  std::uint32_t seed = 1;
  int perGame = 20;           // quiet positions taken from one game at most
  int skipPlies = 8;          // opening plies left out of every game
  int validationPercent = 10; // share of the games kept for validation
  int maxPasses = 100;
  double scale = 0;           // K given on the command line; 0: fitted
  bool hold[TUNED_NUMBERS] = {};  // numbers kept at their starting values (-hold)
  std::string holdList;
  std::vector<std::string> inputs;
};

// One game's worth of candidate positions and its result, before the choice of positions.
struct GameRecord {
  std::vector<Position> positions;
  double result;
  bool labelled;  // one labelled position, taken as it is
};

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Uniform in [0, n): the same numbers from the same seed on every system (the standard
// library's distributions are not fixed across implementations).
std::uint32_t below(std::mt19937& rng, std::uint32_t n) { return std::uint32_t(rng() % n); }

template <typename T>
void shuffle(std::vector<T>& v, std::mt19937& rng) {
  for (std::size_t i = v.size(); i > 1; i--) std::swap(v[i - 1], v[below(rng, std::uint32_t(i))]);
}

bool looksLikePgn(const std::string& name, const std::string& text) {
  if (name.size() >= 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pgn") return true;
  }
  const std::string_view body = withoutByteOrderMark(text);
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && body[first] == '[';
}

bool readInputs(const Options& o, std::vector<GameRecord>& games) {
  for (const std::string& name : o.inputs) {
    std::string text;
    if (!readWholeFile(name, text)) {
      std::fprintf(stderr, "varn-tool tune: cannot read %s\n", name.c_str());
      return false;
    }
    if (looksLikePgn(name, text)) {
      int noResult = 0;
      PgnText pgn = readPgn(text);
      for (const PgnError& e : pgn.errors)
        std::fprintf(stderr, "varn-tool tune: %s: game %d left out (line %d: %s)\n", name.c_str(), e.game, e.line,
                     e.message.c_str());
      for (const PgnGame& g : pgn.games) {
        if (g.result == RESULT_UNKNOWN) {
          noResult++;
          continue;
        }
        GameRecord r{{g.start}, g.result, false};
        r.positions.reserve(g.moves.size() + 1);
        for (Move m : g.moves) {
          Position next;
          playLegalMove(r.positions.back(), next, m);
          next.prev = nullptr;
          r.positions.push_back(next);
        }
        games.push_back(std::move(r));
      }
      // Every game of the file counted once: used, or left out for one of the two reasons.
      std::fprintf(stderr,
                   "varn-tool tune: %s: %zu games in the file, %zu used; left out: %zu not readable, %d without a "
                   "result\n",
                   name.c_str(), pgn.games.size() + pgn.errors.size(), pgn.games.size() - noResult, pgn.errors.size(),
                   noResult);
    } else {
      LabelledText lt = readLabelledPositions(text);
      for (const LabelError& e : lt.errors)
        std::fprintf(stderr, "varn-tool tune: %s: line %d left out (%s)\n", name.c_str(), e.line, e.message.c_str());
      for (const LabelledPosition& p : lt.positions) games.push_back({{p.pos}, p.result, true});
      std::fprintf(stderr, "varn-tool tune: %s: %zu positions used, %zu lines left out\n", name.c_str(),
                   lt.positions.size(), lt.errors.size());
    }
  }
  return true;
}

void choosePositions(const Options& o, std::vector<GameRecord>& games, std::mt19937& rng, std::vector<Sample>& out) {
  for (GameRecord& g : games) {
    std::vector<const Position*> quiet;
    if (g.labelled) quiet.push_back(&g.positions[0]);
    else
      for (std::size_t i = std::size_t(o.skipPlies); i < g.positions.size(); i++)
        if (isQuiet(g.positions[i])) quiet.push_back(&g.positions[i]);
    shuffle(quiet, rng);
    if (quiet.size() > std::size_t(o.perGame)) quiet.resize(std::size_t(o.perGame));
    for (const Position* p : quiet) out.push_back({*p, float(g.result)});
    g.positions.clear();
    g.positions.shrink_to_fit();
  }
}

struct Fit {
  double trainBefore, trainAfter, validBefore, validAfter;
  int passes;
};

// Step 5.
Fit localSearch(const Options& o, std::vector<Sample>& train, std::vector<Sample>& valid, double k) {
  constexpr int N = TUNED_NUMBERS;
  constexpr int LIMIT = 1 << 20;  // far inside the 31-bit lanes
  Fit f{};
  f.trainBefore = errorOf(train, k);
  f.validBefore = errorOf(valid, k);
  double current = f.trainBefore;
  double bestValid = f.validBefore;
  ScorePair bestWeights[EVAL_PARAM_COUNT];
  std::memcpy(bestWeights, evalParams, sizeof bestWeights);

  int step[N], direction[N];
  for (int i = 0; i < N; i++) {
    step[i] = std::max(1, std::abs(tunedNumber(i)) / 20);
    direction[i] = 1;
  }
  std::fprintf(stderr, "tune: pass 0: training error %.6f, validation error %.6f\n", f.trainBefore, f.validBefore);

  const Clock::time_point start = Clock::now();
  Clock::time_point lastNote = start;
  int stale = 0;
  for (int pass = 1; pass <= o.maxPasses && stale < 2; pass++) {
    int changed = 0;
    for (int i = 0; i < N; i++) {
      if (o.hold[i]) continue;
      if (secondsSince(lastNote) > 15) {
        std::fprintf(stderr, "tune: pass %d: number %d of %d, training error %.6f, %.0f s\n", pass, i + 1, N, current,
                     secondsSince(start));
        lastNote = Clock::now();
      }
      const int old = tunedNumber(i);
      bool moved = false;
      for (int attempt = 0; attempt < 2 && !moved; attempt++) {
        const int d = attempt == 0 ? direction[i] : -direction[i];
        const int value = old + d * step[i];
        if (value > LIMIT || value < -LIMIT) continue;
        setTunedNumber(i, value);
        const double e = errorOf(train, k);
        if (e < current) {
          current = e;
          direction[i] = d;
          moved = true;
        }
      }
      if (moved) {
        changed++;
      } else {
        setTunedNumber(i, old);
        step[i] = std::max(1, step[i] / 2);
      }
    }
    const double v = errorOf(valid, k);
    std::fprintf(stderr, "tune: pass %d: training error %.6f, validation error %.6f, %d numbers moved, %.0f s\n",
                 pass, current, v, changed, secondsSince(start));
    lastNote = Clock::now();
    f.passes = pass;
    if (v < bestValid) {
      bestValid = v;
      std::memcpy(bestWeights, evalParams, sizeof bestWeights);
      stale = 0;
    } else {
      stale++;
    }
    bool settled = changed == 0;
    for (int i = 0; i < N && settled; i++) settled = o.hold[i] || step[i] == 1;
    if (settled) break;
  }
  std::memcpy(evalParams, bestWeights, sizeof bestWeights);
  rebuildEvalTables();
  f.trainAfter = errorOf(train, k);
  f.validAfter = errorOf(valid, k);
  return f;
}

bool writePersonality(const Options& o, const Fit& f, double k, std::size_t trainGames, std::size_t validGames,
                      std::size_t trainPositions, std::size_t validPositions) {
  FILE* out = std::fopen(o.out.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "varn-tool tune: cannot write %s\n", o.out.c_str());
    return false;
  }
  std::fprintf(out, "# Varn personality made by varn-tool tune, seed %u, starting from %s\n", o.seed,
               o.from.empty() ? "the defaults" : o.from.c_str());
  std::fprintf(out, "# %zu games for training (%zu positions), %zu for validation (%zu positions)\n", trainGames,
               trainPositions, validGames, validPositions);
  std::fprintf(out, "# result scale K %.10g per centipawn, %d passes\n", k, f.passes);
  if (!o.holdList.empty()) std::fprintf(out, "# held at their starting values: %s\n", o.holdList.c_str());
  std::fprintf(out, "# training error before %.6f after %.6f\n", f.trainBefore, f.trainAfter);
  std::fprintf(out, "# validation error before %.6f after %.6f\n", f.validBefore, f.validAfter);
  for (int i = 0; i < EVAL_PARAM_COUNT; i++)
    std::fprintf(out, "%s %d %d\n", evalParamNames[i], mgOf(evalParams[i]), egOf(evalParams[i]));
  return std::fclose(out) == 0;
}

int tuneUsage() {
  std::fprintf(stderr,
               "usage: varn-tool tune -o OUT [-from FILE] [-seed N] [-per-game N] [-skip PLIES]\n"
               "                      [-validation PERCENT] [-passes N] [-k K] [-hold LIST] INPUT...\n"
               "  fits the 43 weight pairs to the results of the games in the PGN files and the\n"
               "  labelled positions (FEN and result a line) given, starting from the defaults or\n"
               "  FILE, and writes the personality file OUT; defaults: seed 1, 20 positions a game,\n"
               "  8 opening plies skipped, 10 percent of the games for validation, at most 100\n"
               "  passes, the result scale K fitted to the starting weights; -hold LIST keeps the numbers\n"
               "  named (NAME.mg, NAME.eg or NAME for both, comma-separated) at their starting values\n");
  return 2;
}

bool parseOptions(int argc, char** argv, Options& o) {
  for (Arguments args{argc, argv}; args.more(); args.advance()) {
    const std::string a = args.current();
    bool ok = true;
    if (a == "-o") {
      ok = args.nextText(o.out);
    } else if (a == "-from") {
      ok = args.nextText(o.from);
    } else if (a == "-seed") {
      ok = args.nextInteger(o.seed, 0, 0xffffffffLL);
    } else if (a == "-per-game") {
      ok = args.nextInteger(o.perGame, 1, 1000000);
    } else if (a == "-skip") {
      ok = args.nextInteger(o.skipPlies, 0, 1000000);
    } else if (a == "-validation") {
      ok = args.nextInteger(o.validationPercent, 1, 90);
    } else if (a == "-passes") {
      ok = args.nextInteger(o.maxPasses, 0, 1000000);
    } else if (a == "-hold") {
      // Each -hold adds its numbers to those of the ones before; the file's comment names all.
      std::string list, error;
      ok = args.nextText(list);
      if (ok && !readNumberList(list, o.hold, error)) {
        std::fprintf(stderr, "varn-tool tune: -hold: %s is not a weight, NAME.mg or NAME.eg\n", error.c_str());
        return false;
      }
      o.holdList += (o.holdList.empty() ? "" : ",") + list;
    } else if (a == "-k") {
      ok = args.nextReal(o.scale) && o.scale > 0 && o.scale < 1;
    } else if (a.size() > 1 && a[0] == '-') {
      refuseUnknownOption("tune", a);
      return false;
    } else {
      o.inputs.push_back(a);
    }
    if (!ok) {
      refuseBadValue("tune", a);
      return false;
    }
  }
  return !o.out.empty() && !o.inputs.empty();
}

}  // namespace

int toolTune(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) return tuneUsage();
  if (!outputWritable(o.out)) {
    std::fprintf(stderr, "varn-tool tune: cannot write %s\n", o.out.c_str());
    return 2;
  }
  // The quiescence search polls standard input for commands; the tuner has none to give.
  const int devNull = open("/dev/null", O_RDONLY);
  if (devNull >= 0) {
    dup2(devNull, 0);
    close(devNull);
  }
  if (!o.from.empty() && !loadStartingWeights("tune", o.from)) return 2;

  const Clock::time_point start = Clock::now();
  std::vector<GameRecord> games;
  if (!readInputs(o, games)) return 2;
  std::mt19937 rng(o.seed);
  shuffle(games, rng);
  std::size_t validGames = games.size() * std::size_t(o.validationPercent) / 100;
  if (validGames == 0 && games.size() > 1) validGames = 1;
  std::vector<GameRecord> validation(std::make_move_iterator(games.begin()),
                                     std::make_move_iterator(games.begin() + long(validGames)));
  games.erase(games.begin(), games.begin() + long(validGames));

  std::vector<Sample> train, valid;
  choosePositions(o, games, rng, train);
  choosePositions(o, validation, rng, valid);
  std::fprintf(stderr, "tune: %zu training positions from %zu games, %zu validation positions from %zu games, %.1f s\n",
               train.size(), games.size(), valid.size(), validation.size(), secondsSince(start));
  if (train.empty() || valid.empty()) {
    std::fprintf(stderr, "varn-tool tune: too few positions to tune from\n");
    return 1;
  }

  const double k = o.scale > 0 ? o.scale : fitScale(train, tunerEvals(train));
  std::fprintf(stderr, "tune: result scale K %.6f per centipawn\n", k);
  const Fit f = localSearch(o, train, valid, k);
  if (!writePersonality(o, f, k, games.size(), validation.size(), train.size(), valid.size())) return 1;
  std::fprintf(stderr,
               "tune: wrote %s: training error %.6f -> %.6f, validation error %.6f -> %.6f, %d passes, %.0f s\n",
               o.out.c_str(), f.trainBefore, f.trainAfter, f.validBefore, f.validAfter, f.passes,
               secondsSince(start));
  return 0;
}
