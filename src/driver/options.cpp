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

// Chess960: the castling fields of later "position" commands are read as Shredder-FEN or
// X-FEN and castling moves are read and written king-takes-rook. A game already set up keeps
// its castling rights; its moves' text follows the option at once.
void setChess960(const char* value, const std::string&) {
  chess960 = std::strcmp(value, "true") == 0;
  logMessage("UCI_Chess960 set to %d\n", chess960 ? 1 : 0);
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
    {"uci_chess960", "option name UCI_Chess960 type check default false\n", setChess960},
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
