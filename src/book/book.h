// Opening book: the book file (16-byte little-endian entries keyed by the Zobrist key, no
// header) and the report mode that prints it as a minimax over the first moves.
#pragma once

#include <cstddef>
#include <cstdio>

#include "board/board.h"

struct BookEntry {
  std::uint64_t key;
  std::int16_t score;    // centipawns, side to move's view; meaningful when depth != 0
  std::uint16_t depth;   // 0 = in the book but not searched
  std::uint16_t used;    // 0 = empty slot
  std::uint16_t reserved;
};
static_assert(sizeof(BookEntry) == 16, "a book entry is 16 bytes");

constexpr std::size_t BOOK_REPORT_SLOTS = std::size_t(1) << 20;

struct BookTable {
  std::size_t count = 0;   // entries, a power of two
  std::size_t mask = 0;
  BookEntry* entries = nullptr;
};

// Runs the whole report on the named file; returns the process exit status.
int bookReport(const char* fileName);

// ---------------------------------------------------------------------------------------
// The file. An entry on disk is key (8 bytes), score, depth, used, reserved (2 bytes each),
// every field little-endian whatever the build.
constexpr std::size_t BOOK_ENTRY_BYTES = 16;
void decodeBookEntry(const unsigned char* bytes, BookEntry& e);
void encodeBookEntry(const BookEntry& e, unsigned char* bytes);

// Reads the whole file into book (which must be empty). On failure writes the reason on
// standard error and returns false; the file must hold 16 x 2^k bytes, k >= 0.
bool loadBook(const char* fileName, BookTable& book);
void freeBook(BookTable& book);

// Linear probing from key & mask: the slot holding key, or the empty slot that ends the
// probe. Null when every slot is used by other keys (the probe visits each slot once).
BookEntry* bookLookup(const BookTable& book, std::uint64_t key);
// The entry of key when it is in the book and searched (nonzero depth), else null.
const BookEntry* searchedBookEntry(const BookTable& book, std::uint64_t key);

// ---------------------------------------------------------------------------------------
// The report.
constexpr int BOOK_NONE = 32001;      // minimax result of a position without searched children
constexpr int BOOK_MAX_PLY = 1024;    // deeper book positions count as not searched

// Best score over the moves of pos that lead to searched book positions, and its line in
// line[0..63] (ended by 0); -BOOK_NONE when no move does. A position already on the line
// being examined counts as not searched, and so does one more than maxPly plies below pos.
// The walk examines at most 64 positions per searched position of the book (4096 at
// least); past that a position counts by its own score (see report.cpp).
int bookMinimax(const BookTable& book, const Position& pos, Move* line,
                int maxPly = BOOK_MAX_PLY);

// The totals over the first min(2^20, count) slots, then the first moves of the start
// position with their minimax scores and lines, best first.
void writeBookReport(const BookTable& book, std::FILE* out);
