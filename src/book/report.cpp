// The book report: the totals of the book, then every first move of the start position with
// the book's minimax score and the line behind it, best first.
//
// The minimax walks the moves of each position in the staged generator's order and follows
// only moves that lead to searched book positions. Two guards keep it finite on any file:
// a position already on the line being examined counts as not searched (a book whose
// positions form a cycle would otherwise recurse without end), and so does a position
// deeper than BOOK_MAX_PLY below the start. Results of positions whose whole subtree met neither guard do
// not depend on the way the position was reached, so they are remembered and reused when a
// transposition leads to the position again; without that a book rich in transpositions
// costs time exponential in its depth.
//
// Cycles defeat the remembering (a result that met a repeated position depends on the line
// that led to it), and a book whose positions are tangled in many cycles would still take
// time exponential in its size. So the walk has a budget: it examines at most
// BOOK_WALK_PER_POSITION positions for each searched position of the book (and
// BOOK_WALK_MINIMUM in all); a book built from lines needs about one each. Once the budget
// is spent, each position reached that was not examined counts by its own stored score, as
// one without searched children, and the report says so on standard error.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "book/book.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// A position as the walk tells positions apart: its key and its castling squares. The key
// alone cannot tell a king that went out and back from one that never moved, yet the two
// differ in their moves.
struct BookState {
  std::uint64_t key;
  Bitboard castle;
  bool operator==(const BookState&) const = default;
};

struct BookStateHash {
  std::size_t operator()(const BookState& s) const {
    std::uint64_t h = s.key ^ (s.castle * 0x9e3779b97f4a7c15ULL);
    return std::size_t(h ^ (h >> 32));
  }
};

BookState stateOf(const Position& pos) { return {pos.key, pos.moved & CASTLE_SQUARES}; }

// One ply of the walk: the position, its generator and its best line. Frames live on the
// heap, so the depth of the walk never depends on the size of the machine stack.
struct Frame {
  Position pos;
  MoveGenerator gen;
  Move line[PV_LENGTH];
};

// What the subtree below a position met: the lowest line index of a repeated position it
// refused (-1 for the depth limit, INT_MAX for neither), and how many plies deep it went.
struct Reach {
  int low = INT_MAX;
  int height = 0;
};

struct Remembered {
  int score;
  int height;
  std::uint32_t lineAt;    // first move in the shared line store
  std::uint32_t lineLength;
};

// The line of a position: the move, then the child's line, 63 moves at most, ended by 0.
void setLine(Move* line, Move m, const Move* childLine) {
  line[0] = m;
  int i = 0;
  for (; i < PV_LENGTH - 2 && childLine[i]; i++) line[i + 1] = childLine[i];
  line[i + 1] = 0;
}

constexpr std::uint64_t BOOK_WALK_PER_POSITION = 64;
constexpr std::uint64_t BOOK_WALK_MINIMUM = 4096;

std::uint64_t searchedPositions(const BookTable& book) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < book.count; i++) n += book.entries[i].used && book.entries[i].depth;
  return n;
}

class BookWalk {
 public:
  BookWalk(const BookTable& book, int maxPly)
      : book(book),
        maxPly(maxPly),
        budget(BOOK_WALK_MINIMUM + BOOK_WALK_PER_POSITION * searchedPositions(book)) {}

  // Whether the budget ran out: some results may then be those of a shallower walk.
  bool cut() const { return cutShort; }
  std::uint64_t examinedCount() const { return examined; }

  Frame& frame(int ply) {
    while (int(frames.size()) <= ply) frames.emplace_back();
    return frames[std::size_t(ply)];
  }

  // The walk starts at the position in frame 0, which is the first position of the line.
  void start() { path.assign(1, stateOf(frame(0).pos)); }

  // Minimax of the position in frame ply (path holds the line up to it): the best score
  // over its moves to searched book positions, -BOOK_NONE without any; the line goes to
  // the frame's line.
  int minimax(int ply, Reach& reach) {
    Frame& f = frame(ply);
    Frame& c = frame(ply + 1);  // a deque keeps references valid as it grows
    int best = -BOOK_NONE;
    f.line[0] = 0;
    genInit(f.pos, f.gen, 0, 0, 0, 0);
    for (Move m; (m = nextMove(f.gen)) != 0;) {
      int s;
      if (!childScore(f.pos, c, m, ply + 1, reach, s)) continue;
      if (s > best) {
        best = s;
        setLine(f.line, m, c.line);
      }
    }
    return best;
  }

  // Makes m from parent into frame c (at ply). Returns false when the move is illegal or
  // does not lead to a searched book position; otherwise s is the move's score for the
  // side to move at the parent and c's line is the child's line.
  bool childScore(const Position& parent, Frame& c, Move m, int ply, Reach& reach, int& s) {
    if (!make(parent, c.pos, m)) return false;
    if (kingInCheck(c.pos, parent.ctm)) {
      nodeCount--;  // an illegal move is not a node
      return false;
    }
    c.pos.incheck = kingInCheck(c.pos, c.pos.ctm);
    const BookEntry* e = searchedBookEntry(book, c.pos.key);
    if (!e) return false;

    BookState st = stateOf(c.pos);
    for (int j = 0; j < ply; j++)
      if (path[std::size_t(j)] == st) {
        reach.low = std::min(reach.low, j);
        return false;
      }
    if (ply > maxPly) {
      reach.low = -1;
      return false;
    }

    int v, height;
    auto it = remembered.find(st);
    if (it != remembered.end() && ply + it->second.height <= maxPly) {
      const Remembered& r = it->second;
      v = r.score;
      height = r.height;
      std::copy_n(lines.begin() + r.lineAt, r.lineLength, c.line);
      c.line[r.lineLength] = 0;
    } else if (examined >= budget) {
      // Past the budget the position counts by its own score, as one without searched
      // children; nothing above it is remembered.
      cutShort = true;
      v = -BOOK_NONE;
      height = 0;
      c.line[0] = 0;
      reach.low = -1;
    } else {
      examined++;
      Reach below;
      path.push_back(st);
      v = minimax(ply, below);
      path.pop_back();
      height = below.height;
      reach.low = std::min(reach.low, below.low);
      if (below.low == INT_MAX) remember(st, v, height, c.line);
    }
    reach.height = std::max(reach.height, height + 1);

    s = -v;
    if (s == BOOK_NONE) s = -e->score;  // no searched child: the position's own score
    return true;
  }

 private:
  void remember(const BookState& st, int score, int height, const Move* line) {
    std::uint32_t length = 0;
    while (line[length]) length++;
    Remembered r{score, height, std::uint32_t(lines.size()), length};
    lines.insert(lines.end(), line, line + length);
    remembered.insert_or_assign(st, r);
  }

  const BookTable& book;
  int maxPly;
  std::uint64_t budget;
  std::uint64_t examined = 0;
  bool cutShort = false;
  std::deque<Frame> frames;
  std::vector<BookState> path;
  std::unordered_map<BookState, Remembered, BookStateHash> remembered;
  std::vector<Move> lines;
};

struct RootLine {
  int score;
  char text[PV_LENGTH * 6 + 8];
};

}  // namespace

int bookMinimax(const BookTable& book, const Position& pos, Move* line, int maxPly) {
  BookWalk walk(book, maxPly);
  walk.frame(0).pos = pos;
  walk.start();
  Reach reach;
  int v = walk.minimax(0, reach);
  std::copy_n(walk.frame(0).line, PV_LENGTH, line);
  return v;
}

void writeBookReport(const BookTable& book, std::FILE* out) {
  int total = 0, searched = 0;
  std::size_t slots = std::min(book.count, BOOK_REPORT_SLOTS);
  for (std::size_t i = 0; i < slots; i++)
    if (book.entries[i].used) {
      total++;
      if (book.entries[i].depth) searched++;
    }
  std::fprintf(out, "   Total book size: %8d\n", total);
  std::fprintf(out, "Positions searched: %8d\n\n", searched);

  // The root: every legal first move whose child is a searched book position, scored as
  // inside the minimax, in generator order.
  BookWalk walk(book, BOOK_MAX_PLY);
  Frame& root = walk.frame(0);
  root.pos = Position{};
  readFen(root.pos, START_FEN);
  walk.start();
  Frame& child = walk.frame(1);
  std::vector<RootLine> list;
  Reach reach;
  genInit(root.pos, root.gen, 0, 0, 0, 0);
  for (Move m; (m = nextMove(root.gen)) != 0;) {
    int s;
    if (!walk.childScore(root.pos, child, m, 1, reach, s)) continue;
    Move line[PV_LENGTH];
    setLine(line, m, child.line);
    RootLine& r = list.emplace_back();
    r.score = s;
    pvToText(line, r.text);
  }

  // Highest score first, by exchange sort: equal scores keep no particular order, but the
  // same one the engine has always printed.
  for (std::size_t i = 0; i + 1 < list.size(); i++)
    for (std::size_t j = i + 1; j < list.size(); j++)
      if (list[j].score > list[i].score) std::swap(list[i], list[j]);
  for (const RootLine& r : list) std::fprintf(out, "%5d  %s\n", r.score, r.text);
  std::fflush(out);
  if (walk.cut())
    std::fprintf(stderr, "book walk cut after %" PRIu64 " positions: its cycles are too many to "
                 "follow every line; the positions past it count by their own scores\n", walk.examinedCount());
}

int bookReport(const char* fileName) {
  BookTable book;
  if (!loadBook(fileName, book)) return 255;
  writeBookReport(book, stdout);
  freeBook(book);
  return 0;
}
