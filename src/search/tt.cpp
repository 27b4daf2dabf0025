#include "search/search.h"

TransTable tt = {0, 0, 0, nullptr};
TransTable ttAlloc(int) { return TransTable{0, 0, 0, nullptr}; }
void ttClear(TransTable&) {}
void ttNewSearch(TransTable&) {}
void ttFree(TransTable&) {}
TransEntry* ttProbe(const TransTable&, std::uint64_t) { return nullptr; }
void ttStore(TransTable&, std::uint64_t, int, int, int, Move) {}
