// The 32-bit Mersenne Twister MT19937 (the 2002 reference generator with the improved
// initialisation). The engine draws its Zobrist keys from it once at start-up; the keys are
// stored in book files, so every output must match the reference bit for bit.
#include "board/board.h"

namespace {

constexpr int MT_N = 624;
constexpr int MT_M = 397;
constexpr std::uint32_t MATRIX_A = 0x9908b0dfu;
constexpr std::uint32_t UPPER_MASK = 0x80000000u;
constexpr std::uint32_t LOWER_MASK = 0x7fffffffu;

std::uint32_t state[MT_N];
int nextIndex = MT_N + 1;  // MT_N + 1: not seeded yet

}  // namespace

void mtSeed(std::uint32_t seed) {
  state[0] = seed;
  for (int i = 1; i < MT_N; i++)
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + std::uint32_t(i);
  nextIndex = MT_N;
}

std::uint32_t mtNext() {
  if (nextIndex >= MT_N) {
    if (nextIndex == MT_N + 1) mtSeed(5489u);  // as the reference does when used unseeded
    // Regenerate the whole block of 624 words.
    for (int i = 0; i < MT_N; i++) {
      std::uint32_t y = (state[i] & UPPER_MASK) | (state[(i + 1) % MT_N] & LOWER_MASK);
      state[i] = state[(i + MT_M) % MT_N] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
    }
    nextIndex = 0;
  }
  std::uint32_t y = state[nextIndex++];
  // Tempering.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}
