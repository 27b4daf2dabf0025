// One libFuzzer program: VARN_FUZZ_INDEX selects the target of fuzz::TARGETS it drives.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/targets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::TARGETS[VARN_FUZZ_INDEX].run(data, size);
}
