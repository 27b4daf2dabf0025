#include "tests/fuzz/targets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/perft.h"
#include "book/book.h"
#include "driver/driver.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "tests/fuzz/support.h"

namespace fuzz {

namespace {

std::string tempDir;

// The engine writes its replies to standard output; while a target runs they go to
// /dev/null (libFuzzer may already have closed descriptor 1, then nothing is restored).
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) i++;
    std::size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) i++;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

void preparePosition(Position& pos) {
  pos.psq = computePsq(pos);
  pos.phase = computePhase(pos);
}

// A playable position: the search's staged generator hands out each legal move once and
// nothing else (under-promotions it leaves out by design), the evaluation runs, and perft
// 2 makes every reply.
void exercisePlayable(Position& pos) {
  preparePosition(pos);
  (void)evaluate(pos);
  Move legal[PERFT_MOVE_BUFFER];
  bool seen[PERFT_MOVE_BUFFER] = {};
  int count = legalMoves(pos, legal);
  Position child;
  MoveGenerator g;
  genInit(pos, g, pos.incheck ? 3 : 0, 0, 0, 0);
  for (Move m; (m = nextMove(g)) != 0;) {
    if (!make(pos, child, m) || kingInCheck(child, pos.ctm)) continue;
    int at = 0;
    while (at < count && legal[at] != (m & 0xffff)) at++;
    FUZZ_CHECK(at < count && !seen[at]);
    seen[at] = true;
  }
  for (int i = 0; i < count; i++) FUZZ_CHECK(seen[i] || moveKind(legal[i]) >= KIND_PROMO_N);
  (void)perft(pos, 2);
}

// ---- UCI lines -------------------------------------------------------------------------

constexpr std::uint32_t HASH_QUIT = commandHash("quit");
constexpr std::uint32_t HASH_POSITION = commandHash("position");
constexpr std::uint32_t HASH_GO = commandHash("go");
constexpr std::uint32_t HASH_SETOPTION = commandHash("setoption");
constexpr int MAX_LINES = 64;
constexpr int MAX_SEARCHES = 2;
// The searches the interpreter target runs are kept to a few hundred node entries, so
// that the time goes to the command language: a node cap of 1 stops a search at its first
// look at the clock and the cap, and before each "go" the target sets the search's tick
// counter so that this look comes after 1 to SEARCH_TICKS node entries (the input chooses
// how many, which decides whether an iteration finishes or is cut short).
constexpr std::uint32_t SEARCH_TICKS = 512;

std::string lowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// What one input may still do of the costly things: searches, loads of a personality file
// (each rebuilds the evaluation's tables and empties its caches) and new Hash sizes (each
// allocates and clears a table, in fresh pages).
struct Allowance {
  int searches;
  int loads;
  int tables;
};

// Turns a fuzzed line into one that is safe to run in-process, or returns false to skip
// it: no exits, searches, personality loads and Hash sizes only as the allowance has them
// (and no search that waits for "stop" or "ponderhit"), small tables, and personality files
// only from a fixed few.
bool makeSafe(std::string& line, Allowance& allowance) {
  std::vector<std::string> tok = tokens(line);
  if (tok.empty()) return true;
  std::uint32_t hash = commandHash(tok[0]);
  if (hash == HASH_QUIT) return false;
  if (hash == HASH_POSITION) {
    if (tok.size() < 2 || (tok[1] != "fen" && tok[1] != "startpos")) return false;
    if (tok[1] == "startpos") return true;
    std::string fen;
    for (std::size_t i = 2; i < tok.size() && i < 6 && tok[i] != "moves"; i++) {
      if (i > 2) fen += ' ';
      fen += tok[i];
    }
    return fenHasSide(fen.c_str());
  }
  if (hash == HASH_GO) {
    if (allowance.searches <= 0) return false;
    allowance.searches--;
    // The clock words stay: the time rules run, the node cap ends the search.
    std::string safe = tok[0];
    for (std::size_t i = 1; i < tok.size(); i++)
      if (tok[i] != "infinite" && tok[i] != "ponder") safe.append(" ").append(tok[i]);
    line = safe;
    std::uint32_t ticks = 1 + commandHash(line) % SEARCH_TICKS;
    tickCount = 0u - ticks;  // the clock mask is 1023: the next multiple of 1024 is 0
    return true;
  }
  if (hash == HASH_SETOPTION) {
    std::string name, *into = nullptr, ignored;
    for (std::size_t i = 1; i < tok.size(); i++) {
      if (tok[i] == "name") into = &name;
      else if (tok[i] == "value") into = &ignored;
      else if (into) into->append(" ").append(tok[i]);
    }
    name = lowerCase(name);
    if (name == " hash") {
      if (allowance.tables-- <= 0) return false;
      std::string megabytes = std::to_string(line.size() % 3);
      line = tok[0];
      line.append(" name Hash value ").append(megabytes);
    } else if (name == " personalityfile") {
      std::size_t at = line.find("value");
      if (at != std::string::npos) {
        static const std::string paths[] = {"<empty>", "/nonexistent/varn-fuzz",
                                            tempDir + "/weights.txt"};
        const std::string* path = &paths[line.size() % 3];
        if (path == &paths[2] && allowance.loads-- <= 0) path = &paths[0];
        line.resize(at + 5);
        line.append(" ").append(*path);
      }
    }
  }
  return true;
}

}  // namespace

int legalMoves(const Position& pos, Move* out) {
  Move all[PERFT_MOVE_BUFFER];
  int n = genAllMoves(pos, all);
  FUZZ_CHECK(n >= 0 && n <= 256);
  int count = 0;
  Position child;
  for (int i = 0; i < n; i++)
    if (make(pos, child, all[i]) && !kingInCheck(child, pos.ctm)) out[count++] = all[i];
  return count;
}

bool fenHasSide(const char* text) {
  if (!*text) return true;  // the start position
  std::size_t n = strnlen(text, 254);
  const char* blank = static_cast<const char*>(std::memchr(text, ' ', n));
  return blank && blank + 1 < text + n && (blank[1] == 'w' || blank[1] == 'b');
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  initTables();
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) {
    dup2(null, 0);
    close(null);
  }
  // A log open to nowhere: the interpreter's and the search's log lines and the position
  // diagram run too.
  openLog("/dev/null");
  char dir[] = "/tmp/varn-fuzz-XXXXXX";
  if (mkdtemp(dir)) tempDir = dir;
  const char weights[] = "pval 850 1150\nnmob 58 50\n# a comment\nhmb 90 20\n";
  writeFile(tempDir + "/weights.txt", reinterpret_cast<const std::uint8_t*>(weights),
            sizeof weights - 1);
}

namespace {

// Runs the input's lines through the interpreter, with at most `searches` of them a "go".
void runUciLines(const std::uint8_t* data, std::size_t size, int searches) {
  Allowance allowance{searches, 1, 2};
  setUp();
  QuietStdout quiet;
  struct NodeCap {
    NodeCap() { searchNodeCap = 1; }
    ~NodeCap() { searchNodeCap = 0; }
  } cap;
  uciRunLine("position startpos");
  std::string input(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  for (std::size_t at = 0; at < input.size() && lines < MAX_LINES; lines++) {
    std::size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    // A NUL byte ends a line for the interpreter: the rules must see what it will run.
    std::string line = input.substr(at, std::min(end, input.find('\0', at)) - at);
    at = end + 1;
    if (makeSafe(line, allowance)) uciRunLine(line);
  }
}

}  // namespace

int uciLines(const std::uint8_t* data, std::size_t size) {
  runUciLines(data, size, 0);
  return 0;
}

int uciSearch(const std::uint8_t* data, std::size_t size) {
  runUciLines(data, size, MAX_SEARCHES);
  return 0;
}

int fenText(const std::uint8_t* data, std::size_t size) {
  setUp();
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!fenHasSide(text.c_str())) return 0;
  Position pos{};
  readFen(pos, text.c_str());
  char out[128];
  std::memset(out, 'x', sizeof out);
  writeFen(pos, out);
  FUZZ_CHECK(std::memchr(out, 0, 80) != nullptr);
  // What the writer wrote reads back as the same board and side.
  Position again{};
  readFen(again, out);
  FUZZ_CHECK(std::memcmp(pos.pieces, again.pieces, sizeof pos.pieces) == 0);
  FUZZ_CHECK((pos.ctm & 1) == (again.ctm & 1));
  if (positionPlayable(pos)) exercisePlayable(pos);
  // Read as Chess960 (Shredder-FEN or X-FEN): the castling field written back names the same
  // rights.
  chess960 = true;
  Position wide{};
  readFen(wide, text.c_str());
  char field[8];
  writeCastling(wide, field);
  const std::string board(out, std::strchr(out, ' '));
  const std::string written = board + (wide.ctm & 1 ? " b " : " w ") + field;
  Position back{};
  readFen(back, written.c_str());
  FUZZ_CHECK(back.moved == wide.moved);
  FUZZ_CHECK(wide.key == computeKey(wide));
  if (positionPlayable(wide)) exercisePlayable(wide);
  chess960 = false;
  return 0;
}

int moveText(const std::uint8_t* data, std::size_t size) {
  setUp();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t end = input.find('\n');
  std::string fen = input.substr(0, end);
  if (!fenHasSide(fen.c_str())) return 0;
  static Position line[64];
  readFen(line[0], fen.c_str());
  if (!positionPlayable(line[0])) return 0;
  std::vector<std::string> moves =
      end == std::string::npos ? std::vector<std::string>{} : tokens(input.substr(end + 1));
  int ply = 0;
  for (const std::string& text : moves) {
    if (ply + 1 >= 64) break;
    Position& next = line[ply + 1];
    Position before = next;
    if (!textToMove(line[ply], next, text.c_str())) {
      FUZZ_CHECK(std::memcmp(&before, &next, sizeof next) == 0);  // untouched on failure
      continue;
    }
    char back[8];
    moveToText(next.last, back);
    FUZZ_CHECK(std::strcmp(text.c_str(), back) == 0);  // the reader sees a C string
    FUZZ_CHECK(next.key == computeKey(next));
    if (!positionPlayable(next)) continue;  // the move left its king attacked
    ply++;
  }
  exercisePlayable(line[ply]);
  return 0;
}

int personality(const std::uint8_t* data, std::size_t size) {
  setUp();
  QuietStdout quiet;
  std::string path = tempDir + "/personality.txt";
  if (!writeFile(path, data, size)) return 0;
  loadPersonality(path.c_str());
  // The evaluation of a few positions under whatever weights the file gave.
  static const char* const fens[] = {
      "", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
      "8/5k2/8/3P4/8/8/5K2/8 w - -", "6k1/5ppp/8/8/8/8/QQQQQPPP/NNNNK3 b - -"};
  for (const char* fen : fens) {
    Position pos{};
    readFen(pos, fen);
    preparePosition(pos);
    (void)evaluate(pos);
  }
  return 0;
}

int book(const std::uint8_t* data, std::size_t size) {
  setUp();
  static std::FILE* null = std::fopen("/dev/null", "w");
  if (!null || size == 0) return 0;
  BookTable table;
  if (data[0] & 1) {
    // Raw: the bytes after the first are the book file itself.
    std::string path = tempDir + "/varn.book";
    if (!writeFile(path, data + 1, size - 1)) return 0;
    if (!loadBook(path.c_str(), table)) return 0;
  } else {
    // Built: a small table (2 to 1024 slots) filled along fuzzed walks from the start
    // position, three bytes a step: which legal move (or, from 0xf0 on, back to the start),
    // the score and the depth of the position reached. Walks meet again and go round in
    // circles, which is what the report's guards are for.
    table.count = std::size_t(2) << (data[0] >> 1) % 10;
    table.mask = table.count - 1;
    table.entries = new BookEntry[table.count]();
    Position pos[2];
    readFen(pos[0], START_FEN);
    const Position start = pos[0];
    int cur = 0;
    for (std::size_t i = 1; i + 2 < size; i += 3) {
      if (data[i] >= 0xf0) {
        pos[cur] = start;
        continue;
      }
      Move legal[PERFT_MOVE_BUFFER];
      int k = legalMoves(pos[cur], legal);
      if (k == 0) {
        pos[cur] = start;
        continue;
      }
      make(pos[cur], pos[cur ^ 1], legal[data[i] % k]);
      cur ^= 1;
      pos[cur].prev = nullptr;
      if (BookEntry* e = bookLookup(table, pos[cur].key)) {
        *e = BookEntry{pos[cur].key, std::int16_t(std::int8_t(data[i + 1]) * 100),
                       std::uint16_t(data[i + 2] & 3), 1, 0};
      }
    }
  }
  writeBookReport(table, null);
  Position pos{};
  readFen(pos, START_FEN);
  Move line[PV_LENGTH];
  (void)bookMinimax(table, pos, line, 40);
  freeBook(table);
  return 0;
}

const Target TARGETS[TARGET_COUNT] = {
    {"uci", uciLines},     {"ucisearch", uciSearch},     {"fen", fenText},
    {"movetext", moveText}, {"personality", personality}, {"book", book},
    {"pgn", pgnText},       {"labels", labelledText},     {"openings", openingText},
};

}  // namespace fuzz
