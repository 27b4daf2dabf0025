// varn-tool spsa: a personality tuned by games. Every iteration plays a game pair (one
// opening, both colours) between a plus and a minus copy of the numbers being tuned, through
// the match runner's playGame, and moves the numbers toward the copy that scored (the
// arithmetic is in spsa.h). The run's place is kept in a state file after every game pair,
// so that Ctrl-C, a crash or the end of a session loses at most the pairs being played.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "eval/eval.h"
#include "tools/varn-tool/arguments.h"
#include "tools/varn-tool/match/match.h"
#include "tools/varn-tool/tool.h"
#include "tools/varn-tool/tuning/spsa.h"

namespace {

// The command line; the first group is what a state file keeps, as its setting lines.
struct Options {
  std::string from;    // empty: the compiled-in defaults
  std::string params;  // empty: all 86 numbers
  std::string clock = "2+0.02";
  int depth = 0;
  SpsaSchedule schedule;
  std::uint64_t seed = 1;

  std::string out, statePath, resumePath, tracePath;
  std::string program;
  int iterations = 0;  // 0: the state's or the schedule's
  int concurrency = 1;
  int writeEvery = 10;
};

std::vector<std::string> settingLines(const Options& o) {
  return {"from " + o.from, "params " + o.params, "clock " + o.clock, "depth " + std::to_string(o.depth)};
}

// The setting lines of a state, each with a value the command line would take (a depth of
// 0 is the clock); false, with the line in `error`, for one that has none, or when one is
// missing.
bool applySettingLines(const std::vector<std::string>& lines, Options& o, std::string& error) {
  int seen = 0;
  for (const std::string& line : lines) {
    const std::size_t space = line.find(' ');
    const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
    bool ok = true;
    if (space == std::string::npos) {
      ok = false;
    } else if (key == "from") {
      o.from = value;
    } else if (key == "params") {
      bool chosen[TUNED_NUMBERS];
      std::string unused;
      o.params = value;
      ok = value.empty() || readNumberList(value, chosen, unused);
    } else if (key == "clock") {
      MatchSettings m;
      o.clock = value;
      ok = parseClock(value.c_str(), m);
    } else if (key == "depth") {
      char* end = nullptr;
      const long depth = std::strtol(value.c_str(), &end, 10);
      ok = !value.empty() && *end == '\0' && depth >= 0 && depth <= 100;
      o.depth = int(depth);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "the line \"setting " + line + "\" cannot be read or holds a value out of range";
      return false;
    }
    seen++;
  }
  if (seen != 4) error = "the state is incomplete";
  return seen == 4;
}

// Written beside the target and renamed over it, so that a stop while writing leaves the
// old file whole. replaceable() asks beforehand whether that will work: the target is no
// folder and its folder takes the new file.
bool writeFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool replaceable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  return outputWritable(path + ".new");
}

bool holdsSomething(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The files a run writes, asked before the engine starts: each can be written, and without
// -resume neither the state nor the trace holds a run already (a new run would overwrite
// that state after its first pair, and add its rows to that trace as if they went on).
bool filesUsable(const Options& o) {
  const struct {
    const std::string& path;
    const char* what;
    bool replaced;  // written by writeFile (else appended to)
  } files[] = {{o.out, "", true}, {o.statePath, "the state file ", true}, {o.tracePath, "the trace file ", false}};
  for (const auto& f : files) {
    if (f.path.empty()) continue;
    if (!(f.replaced ? replaceable(f.path) : outputWritable(f.path))) {
      std::fprintf(stderr, "varn-tool spsa: cannot write %s%s\n", f.what, f.path.c_str());
      return false;
    }
  }
  if (!o.resumePath.empty()) return true;
  if (!o.statePath.empty() && holdsSomething(o.statePath)) {
    std::fprintf(stderr,
                 "varn-tool spsa: the state file %s holds a run already: -resume %s goes on with it, or give -state "
                 "another file\n",
                 o.statePath.c_str(), o.statePath.c_str());
    return false;
  }
  if (!o.tracePath.empty() && holdsSomething(o.tracePath)) {
    std::fprintf(stderr,
                 "varn-tool spsa: the trace file %s holds a run already: -resume its state to go on with it, or give "
                 "-trace another file\n",
                 o.tracePath.c_str());
    return false;
  }
  return true;
}

// The three numbers furthest from their start, measured in their own perturbation.
std::string movedMost(const SpsaRun& run) {
  std::vector<const SpsaNumber*> order;
  for (const SpsaNumber& n : run.numbers) order.push_back(&n);
  auto distance = [](const SpsaNumber* n) { return std::abs(n->theta - n->start) / n->c; };
  std::stable_sort(order.begin(), order.end(),
                   [&](const SpsaNumber* x, const SpsaNumber* y) { return distance(x) > distance(y); });
  std::string s;
  for (std::size_t i = 0; i < order.size() && i < 3; i++) {
    char t[96];
    std::snprintf(t, sizeof t, "%s%s %g -> %.1f", i ? ", " : "", tunedNumberName(order[i]->index).c_str(),
                  order[i]->start, order[i]->theta);
    s += t;
  }
  return s;
}

// What bounds a game: "depth D" or the clock, "B+I".
std::string limitText(const Options& o) { return o.depth > 0 ? "depth " + std::to_string(o.depth) : o.clock; }

std::string personalityOf(const Options& o, const SpsaRun& run) {
  int numbers[TUNED_NUMBERS];
  spsaNumbers(run, numbers);
  char score[160];
  std::snprintf(score, sizeof score, "%d iterations (%d games) at %s; plus copy against minus copy +%d =%d -%d",
                run.applied, run.wins + run.draws + run.losses, limitText(o).c_str(), run.wins, run.draws,
                run.losses);
  return personalityText(numbers, {"Varn personality made by varn-tool spsa, seed " + std::to_string(run.seed) +
                                       ", starting from " + (o.from.empty() ? "the defaults" : o.from),
                                   "numbers tuned: " + (o.params.empty() ? "all 86" : o.params), score});
}

// One row of the trajectory file: the iteration and every tuned number as it stands. A new
// file starts with a header of names and the row of the starting values, as iteration 0.
void appendTrace(const std::string& path, const SpsaRun& run) {
  struct stat st;
  const bool fresh = stat(path.c_str(), &st) != 0 || st.st_size == 0;
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return;
  if (fresh) {
    std::fprintf(f, "iteration");
    for (const SpsaNumber& n : run.numbers) std::fprintf(f, " %s", tunedNumberName(n.index).c_str());
    std::fprintf(f, "\n0");
    for (const SpsaNumber& n : run.numbers) std::fprintf(f, " %g", n.start);
    std::fprintf(f, "\n");
  }
  std::fprintf(f, "%d", run.applied);
  for (const SpsaNumber& n : run.numbers) std::fprintf(f, " %.2f", n.theta);
  std::fprintf(f, "\n");
  std::fclose(f);
}

int usage() {
  std::fprintf(stderr,
               "usage: varn-tool spsa -o OUT [-from FILE] [-params LIST] [-iterations N] [-tc B+I | -depth D]\n"
               "                      [-concurrency K] [-seed N] [-state FILE] [-resume FILE] [-trace FILE]\n"
               "                      [-write-every N] [PROGRAM]\n"
               "  tunes a personality by games: each iteration plays a game pair between a copy of the\n"
               "  numbers pushed up and one pushed down by random signs, and moves them toward the side\n"
               "  that scored. Defaults: all 86 numbers from the compiled-in weights (-from FILE: from a\n"
               "  personality file), 1000 iterations, 2+0.02 a game, one pair at a time, seed 1, the\n"
               "  program varn64 beside varn-tool.\n"
               "  -params LIST        the numbers to tune: NAME.mg, NAME.eg or NAME (both), comma-separated\n"
               "  -state FILE         the run's state, written after every game pair (a file that holds\n"
               "                      one already is refused, as is such a -trace FILE, without -resume)\n"
               "  -resume FILE        go on from a state (its numbers, seed, clock and list); the state is\n"
               "                      then written back to FILE unless -state names another\n"
               "  -trace FILE         append every tuned number to FILE after every block of pairs\n"
               "  -write-every N      write OUT every N iterations (default 10) and at the end\n"
               "  Ctrl-C (or SIGTERM) abandons the pairs being played, writes OUT and the state, and\n"
               "  exits with status 130 (143); -resume goes on from there.\n");
  return 2;
}

bool parseOptions(int argc, char** argv, Options& o, bool& fixedGiven) {
  fixedGiven = false;
  for (Arguments args{argc, argv}; args.more(); args.advance()) {
    const std::string a = args.current();
    // The settings a state keeps: given with -resume, they are refused.
    const bool setting = a == "-from" || a == "-params" || a == "-tc" || a == "-depth" || a == "-seed";
    fixedGiven |= setting;
    MatchSettings clock;
    bool ok = true;
    if (a == "-o") ok = args.nextText(o.out) && !o.out.empty();
    else if (a == "-from") ok = args.nextText(o.from) && !o.from.empty();
    else if (a == "-params") ok = args.nextText(o.params) && !o.params.empty();
    else if (a == "-tc") ok = args.nextText(o.clock) && parseClock(o.clock.c_str(), clock);
    else if (a == "-depth") ok = args.nextInteger(o.depth, 1, 100);
    else if (a == "-seed") ok = args.nextInteger(o.seed, 0, (long long)SPSA_LARGEST_SEED);
    else if (a == "-iterations") ok = args.nextInteger(o.iterations, 1, SPSA_MOST_ITERATIONS);
    else if (a == "-concurrency") ok = args.nextInteger(o.concurrency, 1, 256);
    else if (a == "-state") ok = args.nextText(o.statePath) && !o.statePath.empty();
    else if (a == "-resume") ok = args.nextText(o.resumePath) && !o.resumePath.empty();
    else if (a == "-trace") ok = args.nextText(o.tracePath) && !o.tracePath.empty();
    else if (a == "-write-every") ok = args.nextInteger(o.writeEvery, 1, 10000000);
    else if (a[0] == '-' || !o.program.empty()) {
      refuseUnknownOption("spsa", a);
      return false;
    } else o.program = a;
    if (!ok) {
      refuseBadValue("spsa", a);
      return false;
    }
  }
  if (o.out.empty()) std::fprintf(stderr, "varn-tool spsa: -o OUT is needed\n");
  return !o.out.empty();
}

// The starting numbers: the compiled-in weights or those of the -from file, as the engine
// reads it (a weight the file leaves out is 0; a file that sets none is refused).
bool startingNumbers(const Options& o, int (&starts)[TUNED_NUMBERS]) {
  if (!o.from.empty() && !loadStartingWeights("spsa", o.from)) return false;
  for (int i = 0; i < TUNED_NUMBERS; i++) starts[i] = tunedNumber(i);
  return true;
}

// Plays iteration k's pair; false when it was abandoned.
bool playPair(const MatchSettings& base, const SpsaRun& run, const Opening& opening, const std::string& dir, int k,
              GameRecord (&games)[2]) {
  MatchSettings m = base;
  for (int side = 0; side < 2; side++) {
    int numbers[TUNED_NUMBERS];
    spsaCopy(run, k, side == 0 ? 1 : -1, numbers);
    EngineConfig& e = m.engines[side];
    e.personality = dir + "/" + std::to_string(k) + (side == 0 ? "-plus.txt" : "-minus.txt");
    if (!writeFile(e.personality, personalityText(numbers, {}))) return false;
  }
  bool played = true;
  for (int white = 0; white < 2 && played; white++) {
    games[white] = playGame(m, opening, white, stopGames);
    played = games[white].ending != Ending::Aborted;
  }
  for (const EngineConfig& e : m.engines) std::remove(e.personality.c_str());
  return played;
}

}  // namespace

int toolSpsa(int argc, char** argv) {
  Options o;
  bool fixedGiven;
  if (!parseOptions(argc, argv, o, fixedGiven)) return usage();

  SpsaRun run;
  if (!o.resumePath.empty()) {
    if (fixedGiven) {
      std::fprintf(stderr, "varn-tool spsa: -resume takes the numbers, list, clock and seed from the state\n");
      return usage();
    }
    std::string text, error;
    std::vector<std::string> settings;
    if (!readWholeFile(o.resumePath, text)) {
      std::fprintf(stderr, "varn-tool spsa: cannot read the state file %s\n", o.resumePath.c_str());
      return 2;
    }
    if (!readSpsaState(text, run, settings, error) || !applySettingLines(settings, o, error)) {
      std::fprintf(stderr, "varn-tool spsa: %s: %s\n", o.resumePath.c_str(), error.c_str());
      return 2;
    }
    if (o.statePath.empty()) o.statePath = o.resumePath;
    if (o.iterations == 0) o.iterations = run.schedule.iterations;
  } else {
    bool chosen[TUNED_NUMBERS] = {};
    std::string error;
    if (o.params.empty()) std::fill(std::begin(chosen), std::end(chosen), true);
    else if (!readNumberList(o.params, chosen, error)) {
      std::fprintf(stderr, "varn-tool spsa: -params: %s is not a weight, NAME.mg or NAME.eg\n", error.c_str());
      return 2;
    }
    int starts[TUNED_NUMBERS];
    if (!startingNumbers(o, starts)) return 2;
    if (o.iterations == 0) o.iterations = o.schedule.iterations;
    o.schedule.iterations = o.iterations;
    run = newSpsaRun(starts, chosen, o.schedule, o.seed);
  }

  if (!filesUsable(o)) return 2;

  MatchSettings m;
  if (o.depth == 0 && !parseClock(o.clock.c_str(), m)) {
    std::fprintf(stderr, "varn-tool spsa: bad clock %s\n", o.clock.c_str());
    return 2;
  }
  m.depth = o.depth;
  const std::string program = o.program.empty() ? besideTool("varn64") : o.program;
  m.engines[0] = {program, "plus", "", {}};
  m.engines[1] = {program, "minus", "", {}};

  const OpeningSet openings = readOpenings(BUILTIN_OPENINGS);
  char dirTemplate[] = "/tmp/varn-spsa-XXXXXX";
  if (!mkdtemp(dirTemplate)) {
    std::fprintf(stderr, "varn-tool spsa: cannot make a folder for the copies' files\n");
    return 2;
  }
  const std::string dir = dirTemplate;

  // The engine must start and take a personality file before any game counts.
  {
    int numbers[TUNED_NUMBERS];
    spsaNumbers(run, numbers);
    EngineConfig probe = m.engines[0];
    probe.personality = dir + "/start.txt";
    writeFile(probe.personality, personalityText(numbers, {}));
    const EngineProbe p = probeEngine(probe, m.engineErrors);
    std::remove(probe.personality.c_str());
    bool taken = false;
    for (const std::string& line : p.infoLines) taken |= line.find("parameters changed out of") != std::string::npos;
    if (!p.error.empty() || !taken) {
      std::fprintf(stderr, "varn-tool spsa: %s\n", p.error.empty() ? "the engine did not take a personality file"
                                                                     : p.error.c_str());
      rmdir(dir.c_str());
      return 2;
    }
  }

  if (run.applied >= o.iterations)
    std::fprintf(stderr,
                 "spsa: %zu numbers, iterations played: %d, planned: %d; nothing left to play (-iterations N goes "
                 "on to N)\n",
                 run.numbers.size(), run.applied, o.iterations);
  else
    std::fprintf(stderr, "spsa: %zu numbers, iterations %d to %d at %s, %d pair%s at once, seed %llu\n",
                 run.numbers.size(), run.applied + 1, o.iterations, limitText(o).c_str(), o.concurrency,
                 o.concurrency == 1 ? "" : "s", (unsigned long long)run.seed);

  catchInterrupts();

  std::mutex lock;
  int faults = 0;  // games lost by an illegal move, a crash or on time
  bool reported = false;  // a file that cannot be written is told once
  auto save = [&](const std::string& path, const std::string& text, const char* what) {
    if (writeFile(path, text)) return true;
    if (!reported) std::fprintf(stderr, "varn-tool spsa: cannot write %s%s\n", what, path.c_str());
    reported = true;
    return false;
  };
  auto saveState = [&]() {
    return o.statePath.empty() || save(o.statePath, spsaStateText(run, settingLines(o)), "the state file ");
  };
  auto saveOut = [&]() { return save(o.out, personalityOf(o, run), ""); };

  const double start = EnginePipe::now();
  const int firstApplied = run.applied;
  while (run.applied < o.iterations && !stopGames) {
    const int blockEnd = spsaBlockEnd(run, o.concurrency, o.iterations);
    std::vector<int> todo;
    for (int k = run.applied + 1; k <= blockEnd; k++)
      if (!run.pending.count(k)) todo.push_back(k);
    std::atomic<std::size_t> next{0};
    auto worker = [&]() {
      for (std::size_t t; (t = next++) < todo.size() && !stopGames;) {
        const int k = todo[t];
        const Opening& opening = openings.openings[std::size_t(k - 1) % openings.openings.size()];
        GameRecord games[2];
        if (!playPair(m, run, opening, dir, k, games)) return;
        std::lock_guard<std::mutex> guard(lock);
        double plusPoints = 0;
        for (const GameRecord& g : games) {
          plusPoints += g.winner == 0 ? 1 : g.winner < 0 ? 0.5 : 0;
          g.winner == 0 ? run.wins++ : g.winner < 0 ? run.draws++ : run.losses++;
          if (isFault(g.ending)) {
            faults++;
            std::fprintf(stderr, "spsa: iteration %d: %s: %s\n", k, endingName(g.ending), g.detail.c_str());
          }
        }
        spsaRecord(run, k, 2 * plusPoints - 2);
        saveState();
      }
    };
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < todo.size() && i < std::size_t(o.concurrency); i++) workers.emplace_back(worker);
    for (std::thread& t : workers) t.join();
    if (!spsaApplyBlock(run, blockEnd)) break;  // stopped inside the block
    const int before = run.applied - int(todo.size());
    saveState();
    if (!o.tracePath.empty()) appendTrace(o.tracePath, run);
    if (run.applied / o.writeEvery != before / o.writeEvery || run.applied == o.iterations) saveOut();
    const int games = run.wins + run.draws + run.losses;
    const double gone = EnginePipe::now() - start;
    std::fprintf(stderr, "spsa: iteration %d of %d, %d games, plus +%d =%d -%d (%.1f %%), %d faults, %s, %s left; %s\n",
                 run.applied, o.iterations, games, run.wins, run.draws, run.losses,
                 100.0 * (run.wins + 0.5 * run.draws) / std::max(games, 1), faults, durationText(gone).c_str(),
                 durationText(gone / (run.applied - firstApplied) * (o.iterations - run.applied)).c_str(),
                 movedMost(run).c_str());
  }
  releaseInterrupts();
  rmdir(dir.c_str());
  // The last line says what was written only when it was; the status is 1 when either
  // could not be.
  const bool stateWritten = saveState(), outWritten = saveOut();
  std::fprintf(stderr, "spsa: %s after %d iterations: %s %s%s%s\n", interruptedBy ? "interrupted" : "done",
               run.applied, o.out.c_str(), outWritten ? "written" : "NOT written",
               o.statePath.empty() ? "" : stateWritten ? ", state in " : ", state NOT written to ", o.statePath.c_str());
  if (interruptedBy) return 128 + interruptedBy;
  return stateWritten && outWritten ? 0 : 1;
}
