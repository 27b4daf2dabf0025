// One libFuzzer program: VARN_FUZZ_NAME names the target of fuzz::TARGETS it drives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/targets.h"

namespace {
// Null until LLVMFuzzerInitialize finds the named target; only read after that.
const fuzz::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const fuzz::Target& t : fuzz::TARGETS)
    if (std::strcmp(t.name, VARN_FUZZ_NAME) == 0) target = &t;
  // A name that matches nothing must stop here, or the first input would call through null.
  if (!target) {
    std::fprintf(stderr, "no fuzz target named %s\n", VARN_FUZZ_NAME);
    std::abort();
  }
  // Later calls from the targets return at once.
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return target->run(data, size);
}
