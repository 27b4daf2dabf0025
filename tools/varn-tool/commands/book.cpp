// varn-tool book OUT [IN]: writes a book file from a text list of book positions.
//
// Each line of IN (standard input without IN) names one position and its search result:
//
//   MOVES... SCORE DEPTH
//
// MOVES are the moves from the start position in the engine's move text (e2e4, e1g1,
// e7e8q), each one legal where it is played; an empty list, or a lone "-", names the start
// position itself. SCORE is the score in centipawns from the view of the side to move in
// that position (-32768..32767), DEPTH the search depth (0..65535; 0 enters the position as
// not searched). Blank lines and lines whose first character is '#' are skipped.
//
// Every position met on the way to a listed position is entered too, as not searched,
// unless it is listed itself. A position listed more than once (a transposition, or the
// same line twice) keeps the last score and depth given for it.
//
// The book has 2^20 entries (16 MiB), keyed by the engine's own Zobrist key and filled by
// the same linear probing the report uses; one slot always stays empty so that every probe
// for a missing key ends. Bad lines are reported with their numbers and nothing is written;
// the file is written to a temporary file beside OUT and renamed over OUT at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book/book.h"
#include "movegen/movegen.h"
#include "tools/varn-tool/tool.h"

namespace {

constexpr std::size_t TOOL_BOOK_SLOTS = BOOK_REPORT_SLOTS;

struct BookWriter {
  std::vector<BookEntry> entries = std::vector<BookEntry>(TOOL_BOOK_SLOTS);
  std::size_t used = 0;

  BookTable table() {
    BookTable t;
    t.count = entries.size();
    t.mask = entries.size() - 1;
    t.entries = entries.data();
    return t;
  }

  // The slot of key, entered as not searched if it is new (an entry already there keeps
  // what it holds); null when the book is full.
  BookEntry* enter(std::uint64_t key) {
    BookEntry* e = bookLookup(table(), key);
    if (!e) return nullptr;
    if (e->used) return e;
    if (used + 1 >= entries.size()) return nullptr;
    *e = BookEntry{key, 0, 0, 1, 0};
    used++;
    return e;
  }
};

bool readInt(const std::string& text, long lo, long hi, long& value) {
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno || *end || end == text.c_str() || v < lo || v > hi) return false;
  value = v;
  return true;
}

std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace((unsigned char)line[i])) i++;
    std::size_t j = i;
    while (j < line.size() && !std::isspace((unsigned char)line[j])) j++;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Enters one line into the book; returns the complaint, or an empty text when it is good.
std::string enterLine(BookWriter& book, const std::vector<std::string>& words) {
  if (words.size() < 2) return "expected moves followed by a score and a depth";
  long score, depth;
  const std::string& scoreText = words[words.size() - 2];
  const std::string& depthText = words[words.size() - 1];
  if (!readInt(scoreText, -32768, 32767, score))
    return "score \"" + scoreText + "\" is not a whole number from -32768 to 32767";
  if (!readInt(depthText, 0, 65535, depth))
    return "depth \"" + depthText + "\" is not a whole number from 0 to 65535";
  std::size_t moves = words.size() - 2;
  if (moves == 1 && words[0] == "-") moves = 0;

  // Walk the line; positions on the way are entered as not searched, but only once the
  // whole line has proved good, so a bad line leaves the book as it was.
  Position pos[2] = {};
  readFen(pos[0], START_FEN);
  std::vector<std::uint64_t> keys{pos[0].key};
  for (std::size_t i = 0; i < moves; i++) {
    const Position& cur = pos[i & 1];
    Position& next = pos[(i + 1) & 1];
    const std::string& text = words[i];
    if (text.size() > 5 || !textToMove(cur, next, text.c_str()) || !positionPlayable(next))
      return "move " + std::to_string(i + 1) + " \"" + text + "\" is not a legal move there";
    next.prev = nullptr;
    keys.push_back(next.key);
  }
  for (std::size_t i = 0; i + 1 < keys.size(); i++)
    if (!book.enter(keys[i])) return "the book is full";
  BookEntry* e = book.enter(keys.back());
  if (!e) return "the book is full";
  e->score = std::int16_t(score);
  e->depth = std::uint16_t(depth);
  return "";
}

// Writes the entries to a temporary file beside out and renames it over out.
bool writeBook(const BookWriter& book, const char* out) {
  std::string temp = std::string(out) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    std::fprintf(stderr, "varn-tool book: cannot create a file beside \"%s\": %s\n", out,
                 std::strerror(errno));
    return false;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::FILE* f = fdopen(fd, "wb");
  bool ok = f != nullptr;
  static unsigned char chunk[4096 * BOOK_ENTRY_BYTES];
  for (std::size_t at = 0; ok && at < book.entries.size(); at += 4096) {
    std::size_t n = std::min<std::size_t>(4096, book.entries.size() - at);
    for (std::size_t i = 0; i < n; i++)
      encodeBookEntry(book.entries[at + i], chunk + i * BOOK_ENTRY_BYTES);
    ok = std::fwrite(chunk, BOOK_ENTRY_BYTES, n, f) == n;
  }
  if (f) {
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
  } else {
    close(fd);
  }
  if (ok && std::rename(temp.c_str(), out) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "varn-tool book: cannot write \"%s\": %s\n", out, std::strerror(errno));
    std::remove(temp.c_str());
  }
  return ok;
}

}  // namespace

int toolBook(int argc, char** argv) {
  if (argc < 1 || argc > 2) {
    std::fprintf(stderr, "usage: varn-tool book OUT [IN]\n");
    return 2;
  }
  const char* out = argv[0];
  std::FILE* in = stdin;
  if (argc == 2) {
    in = std::fopen(argv[1], "r");
    if (!in) {
      std::fprintf(stderr, "varn-tool book: cannot open \"%s\": %s\n", argv[1],
                   std::strerror(errno));
      return 1;
    }
  }

  BookWriter book;
  int bad = 0;
  long number = 0;
  std::string line;
  for (;;) {
    line.clear();
    int ch;
    while ((ch = std::fgetc(in)) != EOF && ch != '\n') line.push_back(char(ch));
    if (ch == EOF && line.empty()) break;
    number++;
    std::vector<std::string> words = splitWords(line);
    if (words.empty() || words[0][0] == '#') continue;
    std::string complaint = enterLine(book, words);
    if (!complaint.empty()) {
      std::fprintf(stderr, "varn-tool book: line %ld: %s\n", number, complaint.c_str());
      bad++;
    }
    if (ch == EOF) break;
  }
  bool readError = std::ferror(in);
  if (in != stdin) std::fclose(in);
  if (readError) {
    std::fprintf(stderr, "varn-tool book: cannot read the input\n");
    return 1;
  }
  if (bad) {
    std::fprintf(stderr, "varn-tool book: %d bad line%s, \"%s\" not written\n", bad,
                 bad == 1 ? "" : "s", out);
    return 1;
  }
  if (!writeBook(book, out)) return 1;

  std::size_t searched = 0;
  for (const BookEntry& e : book.entries) searched += e.used && e.depth;
  std::printf("wrote %s: %zu positions, %zu searched\n", out, book.used, searched);
  return 0;
}
