// Start-up and the idle loop.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "book/book.h"
#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

const char VARN_VERSION[] = "1.3.4 ZQ";
#if defined(__x86_64__)
const char ENGINE_NAME[] = "Varn64";
#else
const char ENGINE_NAME[] = "Varn32";
#endif

double reductionTable[256];

static void initReductionTable() {
  reductionTable[0] = 0.0;
  for (int i = 1; i < 256; i++) reductionTable[i] = 3.0 * std::log10(double(i));
}

void initTables() {
  initReductionTable();
  initAttackTables();
  initKeys();
  initEval();
}

// The search polls standard input, so it must never block: O_NONBLOCK on descriptor 0.
static void makeInputNonBlocking() {
  int flags = fcntl(0, F_GETFL);
  if (flags == -1 || fcntl(0, F_SETFL, flags | O_NONBLOCK) == -1) {
    std::fprintf(stderr, "Error with fcntl\n");
    std::exit(1);
  }
}

int varnMain(int argc, char** argv) {
  initReductionTable();
  initAttackTables();
  makeInputNonBlocking();
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  if (!parseCommandLine(argc, argv)) {
    printUsage(argc > 0 ? argv[0] : "varn");
    std::exit(255);
  }
  clampSettings();

  if (!logFileName.empty()) openLog(logFileName.c_str());

  initKeys();
  initEval();  // evaluation tables from the default weights; empties the caches

  std::fprintf(stderr, "Varn Version %s\n", VARN_VERSION);

  if (reportFlag) std::exit(bookReport("varn.book"));

  if (hashMegabytes != 0) {
    tt = ttAlloc(hashMegabytes);
    if (!tt.table) {
      std::fprintf(stderr, "Hash table of %d meg not available; hash tables turned off\n",
                   hashMegabytes);
      hashMegabytes = 0;
    }
    // Cleared here, where no clock runs, so that the first search finds it empty.
    ttClear(tt);
  }

  if (benchFlag) std::exit(runBench());

  // The idle loop. Once standard input has ended (the interface closed the pipe, or went
  // away without "quit") and every command read has been carried out, nothing can reach the
  // engine any more: it ends as "quit" would. An input that is open but silent keeps it.
  // Between commands it waits for input in poll() rather than in fixed naps: a "go" is
  // then read the moment it arrives, which the clock of a fast game notices.
  for (;;) {
    uciPoll();
    if (uciInputDone()) std::exit(0);
    uciAwaitInput(100);
  }
}
