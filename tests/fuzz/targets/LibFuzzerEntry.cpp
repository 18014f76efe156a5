// The entry of one libFuzzer program: M2_FUZZ_TARGET names the target of kFuzzTargets that it
// runs. A finding is printed and ends the run with abort(), which libFuzzer reports as a crash
// and saves.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/fuzz/targets/Fuzz.h"

namespace {

const m2fuzz::FuzzTarget& Target() {
  static const m2fuzz::FuzzTarget* const target = [] {
    for (const m2fuzz::FuzzTarget& candidate : m2fuzz::kFuzzTargets)
      if (candidate.Name == M2_FUZZ_TARGET) return &candidate;
    std::fprintf(stderr, "no fuzz target %s\n", M2_FUZZ_TARGET);
    std::abort();
  }();
  return *target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    Target().Run(data, size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\n==== finding: %s\n", e.what());
    std::abort();
  }
  return 0;
}
