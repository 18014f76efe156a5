// The entry of one libFuzzer program: M2_FUZZ_FUNCTION names the target it runs. A finding
// is printed and ends the run with abort(), which libFuzzer reports as a crash and saves.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/fuzz/targets/Fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    m2fuzz::M2_FUZZ_FUNCTION(data, size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\n==== finding: %s\n", e.what());
    std::abort();
  }
  return 0;
}
