// Opening book: the book file (16-byte little-endian entries keyed by the Zobrist key, no
// header) and the report mode that prints it as a minimax over the first moves.
#pragma once

#include <cstddef>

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
