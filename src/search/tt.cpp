// The transposition table: 64-byte buckets of four 16-byte entries, indexed by key & mask.
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "driver/driver.h"
#include "search/search.h"

TransTable tt = {0, 0, 0, nullptr};

// The largest bucket count the 32-bit count field can hold as a power of two.
constexpr std::uint64_t MAX_BUCKETS = std::uint64_t(1) << 30;

// Tables of a large page or more start on a large-page boundary, so that the system can
// back them with large pages; their size, a power of two, is then a multiple of it.
constexpr std::uint64_t HUGE_PAGE = std::uint64_t(2) << 20;
inline std::size_t tableAlignment(std::uint64_t bytes) {
  return bytes >= HUGE_PAGE ? std::size_t(HUGE_PAGE) : alignof(TransBucket);
}

TransTable ttAlloc(int megabytes) {
  TransTable t = {0, 0, 0, nullptr};
  if (megabytes < 1) return t;  // nothing to size: the table stays switched off

  // Buckets that fit, then the smallest power of two that is at least 51 % of them. The
  // smear goes on to 32 bits so that sizes beyond the option's range still give a power of
  // two (for every size up to 4096 MB the extra step changes nothing).
  const std::uint64_t n = std::uint64_t(megabytes) * (std::uint64_t(1) << 20) / 64;
  std::uint64_t x = std::uint64_t(0.51 * double(n)) - 1;
  x |= x >> 1;
  x |= x >> 2;
  x |= x >> 4;
  x |= x >> 8;
  x |= x >> 16;
  x |= x >> 32;
  const std::uint64_t count = x + 1;
  const std::uint64_t bytes = count * sizeof(TransBucket);

  // The byte size of a 4096 MB table is 2^32, past a 32-bit int: both figures are printed
  // as 64-bit numbers, which reads the same as before for every size that fits.
  logMessage("Total hash entries: %" PRIu64 "\n", count);
  logMessage("Total size used: %" PRIu64 "\n", bytes);

  if (count > MAX_BUCKETS) return t;  // the count field cannot describe it
  t.count = std::int32_t(count);
  t.mask = std::int32_t(x);
  // A 32-bit process cannot address 4 GB: refuse before the size wraps in size_t.
  if (bytes > std::uint64_t(SIZE_MAX)) return t;
  t.table = static_cast<TransBucket*>(std::aligned_alloc(tableAlignment(bytes), std::size_t(bytes)));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Every probe lands on a random bucket: with small pages nearly each one also misses the
  // address translation cache. Large pages, where the system grants them, avoid that.
  if (t.table && bytes >= HUGE_PAGE) madvise(t.table, std::size_t(bytes), MADV_HUGEPAGE);
#endif
  return t;
}

void ttClear(TransTable& t) {
  if (t.table) std::memset(static_cast<void*>(t.table), 0, std::size_t(t.count) * sizeof(TransBucket));
  t.age = 0;
}

void ttNewSearch(TransTable& t) { t.age = (t.age + 1) & 255; }

void ttFree(TransTable& t) {
  std::free(t.table);
  t.table = nullptr;  // count and mask stay as they were
}

// Whether an entry holds key. The 32-bit program compares the high halves first: the entries
// of a bucket share the key's low bits that chose it, so nearly every other entry already
// differs there, and one compare with the half in a register rejects it, where the whole key
// took two xors and an or on two halves reloaded for each entry.
inline bool holdsKey(const TransEntry& e, std::uint64_t key) {
#if defined(__x86_64__)
  return e.key == key;
#else
  std::uint32_t half[2];
  std::memcpy(half, &e.key, sizeof half);
  if (half[1] != std::uint32_t(key >> 32)) return false;
  return half[0] == std::uint32_t(key);
#endif
}

// Whether an entry is empty (key 0) or holds key, the high halves compared first likewise.
inline bool emptyOrHolds(const TransEntry& e, std::uint64_t key) {
#if defined(__x86_64__)
  return e.key == 0 || e.key == key;
#else
  std::uint32_t half[2];
  std::memcpy(half, &e.key, sizeof half);
  const std::uint32_t high = std::uint32_t(key >> 32);
  if (half[1] != high && half[1] != 0) return false;
  return (half[0] | half[1]) == 0 || (half[1] == high && half[0] == std::uint32_t(key));
#endif
}

TransEntry* ttProbe(const TransTable& t, std::uint64_t key) {
  if (!t.table) return nullptr;
  TransEntry* slot = t.table[key & std::uint32_t(t.mask)].slot;
  for (int i = 0; i < 4; i++)
    if (holdsKey(slot[i], key)) return &slot[i];
  return nullptr;
}

void ttStore(TransTable& t, std::uint64_t key, int depth, int score, int type, Move move) {
  // Scores beyond the mate range are sentinels of an aborted search; they would not fit
  // the 16-bit field anyway.
  if (score < -32500 || score > 32500 || !t.table) return;
  move &= 0xffff;
  TransEntry* slot = t.table[key & std::uint32_t(t.mask)].slot;

  TransEntry* e = nullptr;
  for (int i = 0; i < 4; i++) {
    if (emptyOrHolds(slot[i], key)) {
      e = &slot[i];
      if (move == 0) move = std::uint16_t(e->move);  // a store without a move keeps the old one
      break;
    }
  }
  if (!e) {
    // Replace an entry of an earlier search before one of this search, and among entries
    // of the same kind the shallowest; on equal terms the earlier slot stays the candidate.
    e = &slot[0];
    for (int i = 1; i < 4; i++) {
      const int s = 2 * (e->age == t.age) + (slot[i].depth < e->depth) - 2 * (slot[i].age == t.age);
      if (s > 0) e = &slot[i];
    }
  }
  e->key = key;
  e->depth = std::int16_t(depth);
  e->move = std::int16_t(move);
  e->score = std::int16_t(score);
  e->type = std::uint8_t(type);
  e->age = std::uint8_t(t.age);
}
