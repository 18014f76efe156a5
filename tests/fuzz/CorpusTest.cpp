// Every saved input of the fuzz targets, fed to its target as the libFuzzer programs do: the
// inputs that once were findings stay fixed, and the seeds keep every target's checks working.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>

#include "tests/fuzz/Corpus.h"
#include "tests/fuzz/targets/Fuzz.h"

namespace m2fuzz {
namespace {

const FuzzTarget* TargetNamed(std::string_view name) {
  for (const FuzzTarget& target : kFuzzTargets)
    if (target.Name == name) return &target;
  return nullptr;
}

TEST(FuzzCorpus, EveryFolderIsATargetAndEveryTargetHasInputs) {
  for (std::size_t i = 0; i < kCorpusSize; ++i)
    EXPECT_NE(TargetNamed(kCorpus[i].Target), nullptr)
        << "corpus/" << kCorpus[i].Target << "/" << kCorpus[i].Name;
  for (const FuzzTarget& target : kFuzzTargets) {
    bool found = false;
    for (std::size_t i = 0; i < kCorpusSize; ++i) found = found || kCorpus[i].Target == target.Name;
    EXPECT_TRUE(found) << "no input for " << target.Name;
  }
}

TEST(FuzzCorpus, EveryInputPassesItsTarget) {
  for (std::size_t i = 0; i < kCorpusSize; ++i) {
    const CorpusFile& file = kCorpus[i];
    const FuzzTarget* target = TargetNamed(file.Target);
    if (!target) continue;
    try {
      target->Run(file.Data, file.Size);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "corpus/" << file.Target << "/" << file.Name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace m2fuzz
