// The transposition table (sizing, store and probe, the replacement rule) and the aging of
// the history counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "search/search.h"

namespace {

struct SizeCase {
  int megabytes;
  std::int32_t buckets;
};

// A power of two in megabytes is used whole; anything else becomes the power of two
// between 51 % and 102 % of the request.
TEST(TransTableSize, BucketCountAndMask) {
  const SizeCase cases[] = {
      {1, 16384}, {2, 32768}, {32, 524288}, {48, 524288}, {64, 1048576}, {100, 1048576},
      {101, 1048576}, {1000, 8388608},
  };
  for (const SizeCase& c : cases) {
    TransTable t = ttAlloc(c.megabytes);
    EXPECT_EQ(t.count, c.buckets) << c.megabytes << " MB";
    EXPECT_EQ(t.mask, c.buckets - 1) << c.megabytes << " MB";
    EXPECT_EQ(t.age, 0);
    ASSERT_NE(t.table, nullptr) << c.megabytes << " MB";
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t.table) % 64, 0u) << "buckets are cache lines";
    ttFree(t);
  }
}

TEST(TransTableSize, NothingToSizeGivesASwitchedOffTable) {
  for (int mb : {0, -1, -4096}) {
    TransTable t = ttAlloc(mb);
    EXPECT_EQ(t.table, nullptr) << mb;
  }
}

// 4096 MB is 2^26 buckets and 2^32 bytes: the 64-bit build obtains it (the memory is not
// touched here), the 32-bit build cannot address it and must say so with a null table.
TEST(TransTableSize, LargestSize) {
  TransTable t = ttAlloc(4096);
  EXPECT_EQ(t.count, 67108864);
  EXPECT_EQ(t.mask, 67108863);
#if defined(__x86_64__)
  EXPECT_NE(t.table, nullptr);
#else
  EXPECT_EQ(t.table, nullptr);
#endif
  ttFree(t);
  EXPECT_EQ(t.table, nullptr);
}

TEST(TransTableSize, FreeKeepsCountAndMask) {
  TransTable t = ttAlloc(1);
  ttFree(t);
  EXPECT_EQ(t.table, nullptr);
  EXPECT_EQ(t.count, 16384);
  EXPECT_EQ(t.mask, 16383);
}

class TransTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t = ttAlloc(1);
    ASSERT_NE(t.table, nullptr);
    ttClear(t);
  }
  void TearDown() override { ttFree(t); }

  // The i-th key of one bucket: keys that differ only above the mask share a bucket.
  std::uint64_t sameBucket(std::uint64_t base, int i) const {
    return base + std::uint64_t(i) * std::uint64_t(t.count);
  }
  // Slot i of key's bucket, decoded (key 0 when it is empty).
  TransEntry slot(std::uint64_t key, int i) const {
    return ttDecode(t.table[key & std::uint64_t(t.mask)].slot[i]);
  }
  // Which slot of its bucket holds key: -1 when the probe finds none.
  int slotOf(std::uint64_t key) const {
    TransEntry e;
    if (!ttProbe(t, key, e)) return -1;
    for (int i = 0; i < 4; i++)
      if (slot(key, i).key == key) return i;
    return -2;  // found, but in no slot: cannot be
  }
  TransEntry probe(std::uint64_t key) const {
    TransEntry e{};
    EXPECT_TRUE(ttProbe(t, key, e)) << key;
    return e;
  }

  TransTable t{};
};

TEST_F(TransTableTest, ClearZeroesUninitialisedMemoryAndResetsAge) {
  std::memset(static_cast<void*>(t.table), 0xa5, std::size_t(t.count) * sizeof(TransBucket));
  t.age = 17;
  ttClear(t);
  EXPECT_EQ(t.age, 0);
  EXPECT_EQ(slotOf(0xa5a5a5a5a5a5a5a5ULL), -1);
  const TransEntry e = ttDecode(t.table[t.count - 1].slot[3]);
  EXPECT_EQ(e.key, 0u);
  EXPECT_EQ(e.move, 0);
  EXPECT_EQ(e.type, 0);
}

TEST_F(TransTableTest, AgeWrapsAfter255) {
  for (int i = 0; i < 255; i++) ttNewSearch(t);
  EXPECT_EQ(t.age, 255);
  ttNewSearch(t);
  EXPECT_EQ(t.age, 0);
}

TEST_F(TransTableTest, StoreThenProbeReturnsEveryField) {
  const std::uint64_t key = 0x0123456789abcdefULL;
  EXPECT_EQ(slotOf(key), -1);
  t.age = 9;
  ttStore(t, key, 14, -345, 2, 0x131c);
  EXPECT_EQ(slotOf(key), 0);
  const TransEntry e = probe(key);
  EXPECT_EQ(e.key, key);
  EXPECT_EQ(e.depth, 14);
  EXPECT_EQ(e.score, -345);
  EXPECT_EQ(e.move, 0x131c);
  EXPECT_EQ(e.type, 2);
  EXPECT_EQ(e.age, 9);
  // A key of the same bucket that was never stored is not found.
  EXPECT_EQ(slotOf(sameBucket(key, 1)), -1);
}

// The slot holds its fields in one data word and the key XORed with it: one store's key word
// beside another store's data word (two threads writing the slot at once) is no entry.
TEST_F(TransTableTest, TornEntryIsNeverFound) {
  const std::uint64_t key = 0x0123456789abcdefULL, other = sameBucket(key, 0) ^ (std::uint64_t(1) << 50);
  t.age = 9;
  ttStore(t, key, 14, -345, 2, 0x131c);
  TransSlot& s = t.table[key & std::uint64_t(t.mask)].slot[0];
  EXPECT_EQ(s.lock ^ s.data, key);
  EXPECT_EQ(s.data, 0x09'02'000e'131c'fea7ULL) << "score, move, depth, type and age in one word";
  const TransSlot first = s;
  ttStore(t, key, 16, 12, 3, 0x0208);  // the same key, other data
  TransSlot second = s;
  ttClear(t);
  ttStore(t, other, 3, 5, 1, 0x0105);
  const TransSlot third = s;
  const TransSlot torn[] = {{first.lock, second.data}, {second.lock, first.data},
                            {first.lock, third.data}, {third.lock, first.data}};
  for (const TransSlot& mix : torn) {
    s = mix;
    EXPECT_EQ(slotOf(key), -1);
    EXPECT_EQ(slotOf(other), -1);
  }
  s = second;
  EXPECT_EQ(probe(key).move, 0x0208);
}

TEST_F(TransTableTest, SameKeyOverwritesItsSlotAndMoveZeroKeepsTheMove) {
  const std::uint64_t key = 77;
  ttStore(t, sameBucket(key, 1), 3, 0, 1, 0x0105);  // another key in slot 0
  ttStore(t, key, 4, 10, 2, 0x0208);
  ASSERT_EQ(slotOf(key), 1);
  ttStore(t, key, 6, -20, 3, 0x0310);
  ttStore(t, key, 2, 30, 1, 0);
  ASSERT_EQ(slotOf(key), 1);
  const TransEntry e = probe(key);
  EXPECT_EQ(e.depth, 2);
  EXPECT_EQ(e.score, 30);
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.move, 0x0310) << "a store without a move keeps the old one";
  EXPECT_EQ(probe(sameBucket(key, 1)).move, 0x0105);
}

TEST_F(TransTableTest, MoveIsKeptInSixteenBits) {
  ttStore(t, 5, 1, 0, 3, 0x7a3f3e);
  EXPECT_EQ(probe(5).move, 0x3f3e);
}

TEST_F(TransTableTest, ScoresBeyondTheMateRangeAreRefused) {
  const struct {
    int score;
    bool stored;
  } cases[] = {{32500, true}, {-32500, true}, {32501, false}, {-32501, false}};
  for (const auto& c : cases) {
    const std::uint64_t key = 1000 + std::uint64_t(c.score + 40000);
    ttStore(t, key, 5, c.score, 3, 0x0105);
    TransEntry e;
    const bool found = ttProbe(t, key, e);
    EXPECT_EQ(found, c.stored) << c.score;
    if (found) {
      EXPECT_EQ(e.score, c.score);
    }
  }
  // A refused store does not disturb the entry already there.
  ttStore(t, 9, 4, 100, 2, 0x0208);
  ttStore(t, 9, 8, 32501, 3, 0x0310);
  EXPECT_EQ(probe(9).score, 100);
  EXPECT_EQ(probe(9).move, 0x0208);
}

// A full bucket: a slot of an earlier search goes before any slot of this search whatever
// its depth; among slots of the same kind the shallowest goes, the earlier on equal depth.
TEST_F(TransTableTest, VictimRule) {
  const int OLD = 4, CUR = 5;
  const struct {
    int age[4];
    int depth[4];
    int victim;
  } cases[] = {
      {{CUR, CUR, CUR, CUR}, {6, 2, 2, 8}, 1},
      {{CUR, CUR, CUR, CUR}, {3, 3, 3, 3}, 0},
      {{CUR, CUR, CUR, CUR}, {9, 7, 5, -2}, 3},
      {{CUR, CUR, OLD, CUR}, {1, 1, 20, 1}, 2},
      {{OLD, CUR, OLD, OLD}, {9, 1, 4, 4}, 2},
      {{CUR, OLD, CUR, OLD}, {0, 5, 0, 5}, 1},
      {{OLD, OLD, OLD, OLD}, {3, 3, 1, 2}, 2},
      {{OLD, CUR, CUR, CUR}, {30, 0, 0, 0}, 0},
  };
  std::uint64_t base = 1;
  for (const auto& c : cases) {
    base += 3;  // a fresh bucket for every case
    for (int i = 0; i < 4; i++) {
      t.age = c.age[i];
      ttStore(t, sameBucket(base, i), c.depth[i], i, 3, 0x0105 + i);
    }
    t.age = CUR;
    const std::uint64_t fresh = sameBucket(base, 9);
    ttStore(t, fresh, 1, 50, 2, 0);
    EXPECT_EQ(slotOf(fresh), c.victim) << "case with victim " << c.victim;
    const TransEntry e = probe(fresh);
    EXPECT_EQ(e.move, 0) << "a victim takes the new move, even 0";
    EXPECT_EQ(e.age, CUR);
    EXPECT_EQ(slotOf(sameBucket(base, c.victim)), -1);
    for (int i = 0; i < 4; i++)
      if (i != c.victim) {
        EXPECT_EQ(slotOf(sameBucket(base, i)), i);
      }
  }
}

// Key 0 marks an empty slot, so a position whose key is 0 holds no slot: the next store
// into its bucket takes the same slot.
TEST_F(TransTableTest, KeyZeroIsAnEmptySlot) {
  ttStore(t, 0, 5, 10, 3, 0);
  ttStore(t, sameBucket(0, 1), 7, 20, 2, 0x0105);
  EXPECT_EQ(slotOf(sameBucket(0, 1)), 0);
}

// Keys of one bucket that share one 32-bit half and differ in the other (the 32-bit program
// compares the halves one at a time): each is stored into a slot of its own and found there,
// and a key that was never stored is not taken for one that shares a half with it.
TEST_F(TransTableTest, KeysSharingAHalfAreToldApart) {
  const std::uint64_t base = 0x0123456700000005ULL, high = std::uint64_t(1) << 40;
  const std::uint64_t keys[4] = {
      base & 0xffffffffULL,  // high half 0, not an empty slot
      base,
      sameBucket(base, 1),   // the same high half as base
      base ^ high,           // the same low half as base
  };
  for (int i = 0; i < 4; i++) ttStore(t, keys[i], i + 1, 0, 3, 0x0105 + i);
  for (int i = 0; i < 4; i++) {
    ASSERT_EQ(slotOf(keys[i]), i) << i;
    EXPECT_EQ(probe(keys[i]).depth, i + 1);
  }
  EXPECT_EQ(slotOf(sameBucket(base, 2)), -1);
  EXPECT_EQ(slotOf(base ^ (high << 1)), -1);
}

TEST(TransTableOff, ProbeFindsNothingAndStoreDoesNothing) {
  TransTable t = ttAlloc(1);
  ttFree(t);
  ttClear(t);
  ttNewSearch(t);
  ttStore(t, 42, 5, 10, 3, 0x0105);
  TransEntry e;
  EXPECT_FALSE(ttProbe(t, 42, e));
  EXPECT_FALSE(ttProbe(t, 0, e));
  EXPECT_EQ(t.age, 1);
}

// ---------------------------------------------------------------------------------------
// History aging: max(x, 2) / 2 on colours 0 and 1, piece types 1..6, every square.
TEST(History, AgingHalvesAndKeepsAtLeastOne) {
  const struct {
    std::uint64_t before, after;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {20001, 10000}, {20000, 10000}};
  for (const auto& c : cases) {
    for (int col = 0; col < 2; col++)
      for (int ty = 0; ty < 8; ty++)
        for (int s = 0; s < 64; s++) {
          historyGood[col][ty][s] = c.before;
          historyBad[col][ty][s] = c.before + 1;
        }
    ageHistory();
    const std::uint64_t badAfter = (c.before + 1 < 2 ? 2 : c.before + 1) / 2;
    for (int col = 0; col < 2; col++)
      for (int s = 0; s < 64; s++) {
        for (int ty = PAWN; ty <= KING; ty++) {
          ASSERT_EQ(historyGood[col][ty][s], c.after) << c.before << " colour " << col << " type " << ty;
          ASSERT_EQ(historyBad[col][ty][s], badAfter);
        }
        // The unused slots 0 and 7 are not touched.
        ASSERT_EQ(historyGood[col][0][s], c.before);
        ASSERT_EQ(historyBad[col][7][s], c.before + 1);
      }
  }
}

}  // namespace
