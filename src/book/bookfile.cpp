// The book file: a raw array of 16-byte little-endian entries without a header, its number
// of entries a power of two, and the linear-probing lookup over it.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "book/book.h"

// Assembles each field from single bytes, lowest first, so neither the host's byte order nor the
// layout of BookEntry matters. Bytes FE FF at offset 8 give 0xFFFE, which the cast turns into a
// score of -2.
void decodeBookEntry(const unsigned char* b, BookEntry& e) {
  std::uint64_t key = 0;
  for (int i = 7; i >= 0; i--) key = (key << 8) | b[i];
  auto half = [b](int at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); };
  e.key = key;
  e.score = std::int16_t(half(8));
  e.depth = half(10);
  e.used = half(12);
  e.reserved = half(14);
}

// Mirror of decodeBookEntry: the offsets 0, 8, 10, 12 and 14 must agree in both, or entries read
// back differently from how they were written.
void encodeBookEntry(const BookEntry& e, unsigned char* b) {
  for (int i = 0; i < 8; i++) b[i] = (unsigned char)(e.key >> (8 * i));
  auto half = [b](int at, std::uint16_t v) {
    b[at] = (unsigned char)(v & 0xff);
    b[at + 1] = (unsigned char)(v >> 8);
  };
  half(8, std::uint16_t(e.score));
  half(10, e.depth);
  half(12, e.used);
  half(14, e.reserved);
}

// Each failure prints a message and returns false with book untouched. On success the table owns
// the new array until freeBook; an entries pointer already in book is overwritten, not freed.
bool loadBook(const char* fileName, BookTable& book) {
  std::FILE* f = std::fopen(fileName, "rb");
  if (!f) {
    std::fprintf(stderr, "Error: cannot open book file \"%s\": %s\n", fileName,
                 std::strerror(errno));
    return false;
  }
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec) {
    std::fprintf(stderr, "Error: cannot read the size of book file \"%s\": %s\n", fileName,
                 ec.message().c_str());
    std::fclose(f);
    return false;
  }
  // Zero needs its own test, since it would pass the next check: 0 & (0 - 1) is 0.
  if (size == 0) {
    std::fprintf(stderr, "Error: book file \"%s\" is empty\n", fileName);
    std::fclose(f);
    return false;
  }
  std::uintmax_t n = size / BOOK_ENTRY_BYTES;
  // 48 bytes give n = 3, and 3 & 2 leaves 2, so they are refused; 64 bytes give n = 4, and 4 & 3
  // is 0. The lookup's mask depends on this.
  if (size % BOOK_ENTRY_BYTES != 0 || (n & (n - 1)) != 0) {
    std::fprintf(stderr,
                 "Error: book file \"%s\" has %ju bytes, not a power of two times 16 bytes\n",
                 fileName, size);
    std::fclose(f);
    return false;
  }
  BookEntry* entries = nullptr;
  // Keeps the narrowing to size_t and the array's byte size from overflowing; a count beyond that
  // ends in the same message as a failed allocation.
  if (n <= SIZE_MAX / sizeof(BookEntry))
    entries = new (std::nothrow) BookEntry[std::size_t(n)]();
  if (!entries) {
    std::fprintf(stderr, "Error: book file \"%s\" is too large to load (%ju bytes)\n", fileName,
                 size);
    std::fclose(f);
    return false;
  }

  // Read in chunks; whatever the file no longer holds (it shrank since its size was taken)
  // stays an empty slot. Only a file from which no entry at all can be read is refused.
  static unsigned char chunk[4096 * BOOK_ENTRY_BYTES];
  std::size_t read = 0;
  while (read < n) {
    std::size_t want = std::size_t(n) - read;
    if (want > sizeof chunk / BOOK_ENTRY_BYTES) want = sizeof chunk / BOOK_ENTRY_BYTES;
    std::size_t got = std::fread(chunk, BOOK_ENTRY_BYTES, want, f);
    for (std::size_t i = 0; i < got; i++)
      decodeBookEntry(chunk + i * BOOK_ENTRY_BYTES, entries[read + i]);
    read += got;
    if (got < want) break;
  }
  std::fclose(f);
  if (read == 0) {
    std::fprintf(stderr, "Error: cannot read book file \"%s\"\n", fileName);
    delete[] entries;
    return false;
  }
  book.count = std::size_t(n);
  book.mask = std::size_t(n) - 1;
  book.entries = entries;
  return true;
}

void freeBook(BookTable& book) {
  delete[] book.entries;
  book = BookTable{};
}

// Returns the entry holding key or, if the key is absent, the first empty slot on its probe path;
// null means every slot is taken by other keys, or the table has none. With 8 slots, key 15 starts
// at slot 7 and goes on at slot 0. Emptying a used slot would hide entries stored beyond it.
BookEntry* bookLookup(const BookTable& book, std::uint64_t key) {
  std::size_t i = std::size_t(key & std::uint64_t(book.mask));
  for (std::size_t probes = 0; probes < book.count; probes++) {
    BookEntry& e = book.entries[i];
    if (!e.used || e.key == key) return &e;
    i = (i + 1) & book.mask;
  }
  return nullptr;
}

// Filters out the empty slot bookLookup may return, and entries whose depth is still 0.
const BookEntry* searchedBookEntry(const BookTable& book, std::uint64_t key) {
  const BookEntry* e = bookLookup(book, key);
  return e && e->used && e->key == key && e->depth ? e : nullptr;
}
