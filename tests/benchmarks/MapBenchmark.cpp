// Reading and writing a world-sized GeoJSON map in the reference host, as the reference host
// program does for every session.
#include <benchmark/benchmark.h>

#include "demo/map/GeoJson.h"
#include "refhost/RefHost.h"
#include "tests/map/WorldSizedMap.h"

namespace {

void ReadWorldSizedMap(benchmark::State& state) {
  const std::string text = refmap::WorldSizedMap();
  for (auto _ : state) {
    refhost::Host host;
    benchmark::DoNotOptimize(refmap::ReadGeoJson(text, host));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadWorldSizedMap)->Unit(benchmark::kMillisecond);

void WriteWorldSizedMap(benchmark::State& state) {
  refhost::Host host;
  refmap::ReadGeoJson(refmap::WorldSizedMap(), host);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string written = refmap::WriteGeoJson(host);
    bytes += written.size();
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(WriteWorldSizedMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
