// The saved inputs of the fuzz targets (tests/fuzz/corpus/<target>/), built into the test
// program by EmbedCorpus.cmake.
#pragma once

#include <cstddef>

namespace m2fuzz {

struct CorpusFile {
  const char* Target;  // the folder: a name of kFuzzTargets
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};

extern const CorpusFile kCorpus[];
extern const std::size_t kCorpusSize;

}  // namespace m2fuzz
