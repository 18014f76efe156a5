// A session's three parts on maps of a million and ten million points: reading the GeoJSON
// text into the reference host, a move in place over every object through the host calls
// that the add-on's run makes, and writing the map out. Besides the time, each reports the
// memory it needed per point: the most bytes held at once above what was held before it
// started (peak_bytes_per_point), what the map holds afterwards (map_bytes_per_point, for
// reading), and all bytes it allocated (allocated_bytes_per_point).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>

#include "demo/map/GeoJson.h"
#include "platform/InterfacePtr.h"
#include "refhost/RefHost.h"

// --- every allocation of the program counted ---

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> allocated{0};

void* Counted(void* block) {
  if (!block) throw std::bad_alloc();
  const std::size_t size = malloc_usable_size(block);
  allocated += size;
  const std::size_t now = live += size;
  for (std::size_t top = peak; now > top && !peak.compare_exchange_weak(top, now);) {
  }
  return block;
}

void Uncounted(void* block) {
  if (!block) return;
  live -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Counted(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size) { return Counted(std::malloc(size ? size : 1)); }
void operator delete(void* block) noexcept { Uncounted(block); }
void operator delete[](void* block) noexcept { Uncounted(block); }
void operator delete(void* block, std::size_t) noexcept { Uncounted(block); }
void operator delete[](void* block, std::size_t) noexcept { Uncounted(block); }

namespace {

constexpr int kPointsPerFeature = 1000;

// Features of 1000 points, one LineString each, every fourth with heights: the map of the
// Win32 suite's large session (tests/demo/large_map.py).
std::string LargeMap(std::int64_t points) {
  std::string text = "{\"type\":\"FeatureCollection\",\"features\":[\n";
  for (std::int64_t f = 0; f < points / kPointsPerFeature; ++f) {
    text += f ? "," : "";
    text += "{\"type\":\"Feature\",\"properties\":{\"n\":" + std::to_string(f) +
            "},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
    for (int p = 0; p < kPointsPerFeature; ++p) {
      text += p ? ",[" : "[";
      text += std::to_string(f * 0.5 + p * 0.125) + "," + std::to_string(p * 0.25 - f * 0.125);
      if (f % 4 == 0) text += "," + std::to_string(p);
      text += "]";
    }
    text += "]}}\n";
  }
  return text + "]}\n";
}

// Memory counted from the start of one part to its end.
class Measure {
 public:
  Measure() : start_(live), allocated_(allocated) { peak = start_; }
  double PeakAbove() const { return static_cast<double>(peak - start_); }
  double HeldAbove() const { return static_cast<double>(live) - static_cast<double>(start_); }
  double Allocated() const { return static_cast<double>(allocated - allocated_); }

 private:
  std::size_t start_;
  std::size_t allocated_;
};

void PerPoint(benchmark::State& state, const char* name, double bytes) {
  state.counters[name] = bytes / static_cast<double>(state.range(0));
}

void ReadLargeMap(benchmark::State& state) {
  const std::string text = LargeMap(state.range(0));
  double peakBytes = 0, mapBytes = 0, allocatedBytes = 0;
  for (auto _ : state) {
    refhost::Host host;
    const Measure measure;
    benchmark::DoNotOptimize(refmap::ReadGeoJson(text, host));
    peakBytes = measure.PeakAbove();
    mapBytes = measure.HeldAbove();
    allocatedBytes = measure.Allocated();
  }
  PerPoint(state, "peak_bytes_per_point", peakBytes);
  PerPoint(state, "map_bytes_per_point", mapBytes);
  PerPoint(state, "allocated_bytes_per_point", allocatedBytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

using platform::InterfacePtr;

// What the add-on's move in place asks of the host for one object (ops/frm.cpp): its shapes,
// a new contour for each with every point read and added moved, a new list, and the write.
void MoveInPlace(IM2MapObjects& objects, const TM2ID& id, double dx, double dy) {
  InterfacePtr<IM2ShapeList> source;
  InterfacePtr<IM2ShapeList> target;
  objects.GetObjectShapes(&id, source.Out());
  objects.CreateShapeList(target.Out());
  std::int32_t shapes = 0;
  source->GetCount(&shapes);
  for (std::int32_t s = 0; s < shapes; ++s) {
    InterfacePtr<IM2Contour> from;
    InterfacePtr<IM2Contour> to;
    source->GetContour(s, from.Out());
    objects.CreateContour(to.Out());
    std::int32_t points = 0;
    from->GetPointCount(&points);
    for (std::int32_t p = 0; p < points; ++p) {
      TM2Point point{};
      from->GetPoint(p, &point);
      point.X += dx;
      point.Y += dy;
      to->AddPoint(&point);
    }
    TM2ID style{};
    source->GetStyleID(s, &style);
    target->AddShape(to.Get(), &style);
  }
  objects.SetObjectShapes(&id, target.Get());
}

void RunMoveInPlace(benchmark::State& state) {
  refhost::Host host;
  host.SetJournalling(false);
  refmap::ReadGeoJson(LargeMap(state.range(0)), host);
  std::vector<TM2ID> ids;
  for (const std::string& id : host.ObjectIDs()) ids.push_back(TM2ID::From(id));
  auto& objects = *host.Service<IM2MapObjects>();
  double peakBytes = 0, allocatedBytes = 0;
  for (auto _ : state) {
    const Measure measure;
    for (const TM2ID& id : ids) MoveInPlace(objects, id, 0.5, -0.25);
    peakBytes = measure.PeakAbove();
    allocatedBytes = measure.Allocated();
  }
  PerPoint(state, "peak_bytes_per_point", peakBytes);
  PerPoint(state, "allocated_bytes_per_point", allocatedBytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  if (!host.AllReleased()) state.SkipWithError(host.HeldReferencesText().c_str());
}

// Counts what is written and keeps none of it.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t Count = 0;

 protected:
  int_type overflow(int_type c) override {
    ++Count;
    return c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    Count += static_cast<std::size_t>(n);
    return n;
  }
};

void WriteLargeMap(benchmark::State& state) {
  refhost::Host host;
  refmap::ReadGeoJson(LargeMap(state.range(0)), host);
  double peakBytes = 0, allocatedBytes = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingBuffer buffer;
    std::ostream out(&buffer);
    const Measure measure;
    refmap::WriteGeoJson(host, out);
    peakBytes = measure.PeakAbove();
    allocatedBytes = measure.Allocated();
    bytes += buffer.Count;
  }
  PerPoint(state, "peak_bytes_per_point", peakBytes);
  PerPoint(state, "allocated_bytes_per_point", allocatedBytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(ReadLargeMap)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(RunMoveInPlace)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteLargeMap)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
