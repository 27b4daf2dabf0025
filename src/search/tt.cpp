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

namespace {

using ttwords::Half;
using ttwords::loadHalf;
using ttwords::loadWord;

inline void storeHalves(std::uint64_t& w, std::uint32_t low, std::uint32_t high) {
#if defined(__x86_64__)
  __atomic_store_n(&w, std::uint64_t(high) << 32 | low, __ATOMIC_RELAXED);
#else
  __atomic_store_n(reinterpret_cast<Half*>(&w), low, __ATOMIC_RELAXED);
  __atomic_store_n(reinterpret_cast<Half*>(&w) + 1, high, __ATOMIC_RELAXED);
#endif
}

}  // namespace

TransEntry ttDecode(const TransSlot& s) {
  const std::uint64_t data = loadWord(s.data);
  return ttwords::decode(loadWord(s.lock) ^ data, std::uint32_t(data), std::uint32_t(data >> 32));
}

void ttStore(TransTable& t, std::uint64_t key, int depth, int score, int type, Move move) {
  // Scores beyond the mate range are sentinels of an aborted search; they would not fit
  // the 16-bit field anyway.
  if (score < -32500 || score > 32500 || !t.table) return;
  move &= 0xffff;
  TransSlot* slot = t.table[key & std::uint32_t(t.mask)].slot;
  const std::uint32_t keyLow = std::uint32_t(key), keyHigh = std::uint32_t(key >> 32);

  // The first slot that is empty or holds key (the high halves compared first); the depth
  // and age of each slot looked at, for the victim rule.
  std::uint32_t high[4];
  int chosen = -1;
  for (int i = 0; i < 4; i++) {
#if defined(__x86_64__)
    const std::uint64_t data = loadWord(slot[i].data);
    high[i] = std::uint32_t(data >> 32);
    const std::uint64_t held = loadWord(slot[i].lock) ^ data;
    if (held == 0 || held == key) {
      if (move == 0) move = Move(std::uint16_t(data >> 16));  // a store without a move keeps the old one
      chosen = i;
      break;
    }
#else
    high[i] = loadHalf(slot[i].data, 1);
    const std::uint32_t heldHigh = loadHalf(slot[i].lock, 1) ^ high[i];
    if (heldHigh != keyHigh && heldHigh != 0) continue;
    const std::uint32_t low = loadHalf(slot[i].data, 0);
    const std::uint32_t heldLow = loadHalf(slot[i].lock, 0) ^ low;
    if ((heldLow | heldHigh) == 0 || (heldHigh == keyHigh && heldLow == keyLow)) {
      if (move == 0) move = Move(low >> 16);
      chosen = i;
      break;
    }
#endif
  }
  if (chosen < 0) {
    // Replace an entry of an earlier search before one of this search, and among entries
    // of the same kind the shallowest; on equal terms the earlier slot stays the candidate.
    const std::uint32_t age = std::uint32_t(t.age);
    chosen = 0;
    for (int i = 1; i < 4; i++) {
      const int s = 2 * ((high[chosen] >> 24) == age) + (std::int16_t(high[i]) < std::int16_t(high[chosen])) -
                    2 * ((high[i] >> 24) == age);
      if (s > 0) chosen = i;
    }
  }
  const std::uint32_t low = std::uint32_t(std::uint16_t(score)) | std::uint32_t(move) << 16;
  const std::uint32_t hi = std::uint32_t(std::uint16_t(depth)) | std::uint32_t(std::uint8_t(type)) << 16 |
                           std::uint32_t(std::uint8_t(t.age)) << 24;
  storeHalves(slot[chosen].lock, keyLow ^ low, keyHigh ^ hi);
  storeHalves(slot[chosen].data, low, hi);
}
