/*
 * Looks up the first argument in a table of subcommands, runs the matching function and returns
 * its status as the exit status. The same table supplies the help text, which is printed with
 * status 2 when the command is absent or unknown.
 */
#include <cstdio>
#include <cstring>

#include "driver/driver.h"
#include "tools/varn-tool/tool.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// Searched from the top by exact name and listed in this order by usage, so one row is enough to
// add a command.
const Subcommand subcommands[] = {
    {"perft", toolPerft, "perft DEPTH [FEN]        count leaf nodes per root move"},
    {"eval", toolEval, "eval [-personality FILE] [FEN]   static evaluation, term by term"},
    {"book", toolBook, "book OUT [IN]            write a book file from a list of lines"},
    {"bench", toolBench, "bench [ENGINE...]        node signature and speed of the bench positions"},
    {"personality", toolPersonality,
     "personality FILE [FILE2] [-svg OUT]   a personality's weights against the defaults or FILE2"},
    {"match", toolMatch, "match [OPTIONS] [PROGRAM1 [PROGRAM2]]   games between two engine configurations"},
    {"selfplay", toolSelfplay, "selfplay [OPTIONS]       the match runner with varn64 against varn32"},
    {"tune", toolTune, "tune -o OUT [-from FILE] [-seed N] INPUT...   a personality fitted to games"},
    {"spsa", toolSpsa, "spsa -o OUT [-from FILE] [-params LIST] [OPTIONS]   a personality tuned by games"},
    {"latency", toolLatency, "latency [ENGINE...]      \"go movetime\" replies timed from the interface"},
};

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s COMMAND [ARGUMENTS]\n\ncommands:\n", program);
  for (const Subcommand& s : subcommands) std::fprintf(stderr, "  %s\n", s.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(argv[0]);
  for (const Subcommand& s : subcommands)
    if (std::strcmp(argv[1], s.name) == 0) {
      // Runs before any handler, so the commands don't call it themselves.
      initTables();
      // Handlers see only their own arguments: for "varn-tool perft 3", argc is 1 and argv[0] is
      // "3".
      return s.run(argc - 2, argv + 2);
    }
  std::fprintf(stderr, "%s: unknown command \"%s\"\n", argv[0], argv[1]);
  return usage(argv[0]);
}
