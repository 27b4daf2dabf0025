// The UCI options: one table that the "uci" reply lists and "setoption" looks a name up in.
// Each option's row holds its declaration and the function that takes a new value, so that a
// new option is one row and one function here. Every option is off or inert at its default.
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "eval/eval.h"
#include "search/search.h"

namespace {

void setHash(const char* value, const std::string&) {
  int megabytes = parseInt(value);
  if (megabytes > 4096) megabytes = 4096;  // the largest size the option offers
  ttFree(tt);
  if (megabytes <= 0) {
    hashMegabytes = 0;
    uciOut("info string Hash tables turned OFF\n");
    logMessage("Hash tables turned off\n");
    return;
  }
  tt = ttAlloc(megabytes);
  if (!tt.table) {
    hashMegabytes = 0;
    uciOut("info string Hash table of %d meg not available, Hash tables turned OFF\n", megabytes);
    logMessage("Hash tables turned off\n");
    return;
  }
  hashMegabytes = megabytes;
  ttClear(tt);
  uciOut("info string Hash table size is now %d meg\n", megabytes);
}

void setPonder(const char* value, const std::string&) {
  ponderOption = std::strcmp(value, "true") == 0;
  uciOut("ponder set %s\n", ponderOption ? "ON" : "OFF");
  logMessage("Ponder set to %d\n", ponderOption);
}

// The path is taken from the raw line, so its case and inner blanks are kept.
void setPersonalityFile(const char*, const std::string& raw) {
  std::size_t at = raw.find("value");
  if (at == std::string::npos) {
    uciOut("info string personality file parse error\n");
    return;
  }
  std::size_t start = at + 6 < raw.size() ? at + 6 : raw.size();
  while (start < raw.size() && (raw[start] == ' ' || raw[start] == '\t')) start++;
  std::size_t end = raw.size();
  while (end > start && (raw[end - 1] == '\r' || raw[end - 1] == '\n')) end--;
  std::string path = raw.substr(start, end - start);
  loadPersonality(path.c_str());
  uciOut("info string personality file = |%s|\n", path.c_str());
}

// A spin option's new value: the number the value reads as (text that is no number reads as
// 0), cut to [lo, hi]. One reply: the value taken, or why it was cut.
int setSpin(const char* option, const char* value, int lo, int hi, const char* unit) {
  const std::int64_t v = parseInt64(value);
  const int cut = v < lo ? lo : v > hi ? hi : int(v);
  if (cut != v)
    uciOut("info string %s must be %d to %d, %s taken as %d\n", option, lo, hi, value, cut);
  else
    uciOut("info string %s is now %d%s\n", option, cut, unit);
  return cut;
}

// The number of root lines searched and reported; games are played with 1.
void setMultiPV(const char* value, const std::string&) {
  multiPV = setSpin("MultiPV", value, 1, MAX_MULTIPV, "");
}

// Everything the searches have learnt: the next search searches what a fresh process would.
void clearHash(const char*, const std::string&) {
  if (tt.table) ttClear(tt);
  clearEvalCaches();
  firstSearch = 1;  // the history is cleared before the next search, the killers always are
  uciOut("info string Hash cleared\n");
}

void setMoveOverhead(const char* value, const std::string&) {
  moveOverheadMs = setSpin("Move Overhead", value, 0, 5000, " ms");
}

// Chess960: the castling fields of later "position" commands are read as Shredder-FEN or
// X-FEN and castling moves are read and written king-takes-rook. A game already set up keeps
// its castling rights; its moves' text follows the option at once.
void setChess960(const char* value, const std::string&) {
  chess960 = std::strcmp(value, "true") == 0;
  logMessage("UCI_Chess960 set to %d\n", chess960 ? 1 : 0);
}

void setLimitStrength(const char* value, const std::string&) {
  limitStrength = std::strcmp(value, "true") == 0;
  uciOut("info string UCI_LimitStrength is now %s\n", limitStrength ? "true" : "false");
}

void setElo(const char* value, const std::string&) {
  strengthElo = setSpin("UCI_Elo", value, ELO_MIN, ELO_MAX, "");
}

// A fixed seed makes a level's choices repeat game after game; 0 draws a fresh one at every
// "ucinewgame". Taken at once, as a new game.
void setStrengthSeed(const char* value, const std::string&) {
  strengthSeed = std::uint32_t(setSpin("Strength Seed", value, 0, 2147483647, ""));
  seedNewGame();
}

// The level's range, from the search's constants.
const std::string ELO_DECLARATION = "option name UCI_Elo type spin default " +
                                    std::to_string(ELO_DEFAULT) + " min " +
                                    std::to_string(ELO_MIN) + " max " + std::to_string(ELO_MAX) + "\n";

// The search threads, the main thread included: 1 is the engine of a single thread, the one
// whose node counts are repeatable. A thread the system refuses (or one beyond the 32-bit
// program's 64) is said so.
void setThreads(const char* value, const std::string&) {
  const int count = setSpin("Threads", value, 1, MAX_THREADS, "");
  const int running = setSearchThreads(count);
  if (running < count)
    uciOut("info string only %d of %d threads could be started\n", running, count);
}

struct UciOption {
  const char* name;         // lower case: "setoption" compares the lower-cased name given
  const char* declaration;  // the "uci" reply's line
  // Takes the lower-cased value (words joined by single blanks) and the raw input line.
  void (*set)(const char* value, const std::string& raw);
};

// In the order the "uci" reply lists them.
const UciOption OPTIONS[] = {
    {"ponder", "option name Ponder type check default true\n", setPonder},
    {"hash", "option name Hash type spin default 32 min 0 max 4096\n", setHash},
    {"personalityfile", "option name personalityFile type string default <empty>\n",
     setPersonalityFile},
    {"multipv", "option name MultiPV type spin default 1 min 1 max 256\n", setMultiPV},
    {"clear hash", "option name Clear Hash type button\n", clearHash},
    {"move overhead", "option name Move Overhead type spin default 0 min 0 max 5000\n",
     setMoveOverhead},
    {"uci_chess960", "option name UCI_Chess960 type check default false\n", setChess960},
    {"uci_limitstrength", "option name UCI_LimitStrength type check default false\n",
     setLimitStrength},
    {"uci_elo", ELO_DECLARATION.c_str(), setElo},
    {"strength seed", "option name Strength Seed type spin default 0 min 0 max 2147483647\n",
     setStrengthSeed},
    {"threads", "option name Threads type spin default 1 min 1 max 256\n", setThreads},
};

}  // namespace

void listOptions() {
  for (const UciOption& o : OPTIONS) uciOut("%s", o.declaration);
}

bool setOption(const char* name, const char* value, const std::string& raw) {
  for (const UciOption& o : OPTIONS) {
    if (std::strcmp(name, o.name) == 0) {
      o.set(value, raw);
      return true;
    }
  }
  return false;
}
