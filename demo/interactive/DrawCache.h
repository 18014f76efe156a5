// What the map painter keeps of each object between frames, so that a frame costs what changed
// since the last: per object its shapes' device paths at one view transform, and the frame of
// its largest shape (where its label goes). An entry belongs to the object's shapes as they
// were when it was made: the shapes' points are shared and never changed in place, so a
// shape whose points are another vector (a run or an undo replaced them), another style, or a
// vector freed since (its address perhaps reused) makes the entry stale, and a path is only
// for the exact transform it was made at. Needs no window: both builds test it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/map/Picture.h"
#include "refhost/MapTypes.h"

namespace demo {

// A device pixel, laid out as the system's POINT.
struct PixelPoint {
  std::int32_t x;
  std::int32_t y;
};

// One object's shapes drawn at a transform: the areas' rings as one poly-polygon (Counts
// points each, rings of fewer than two pixels left out), each line's pixels.
struct ObjectPaths {
  std::vector<PixelPoint> Area;
  std::vector<int> AreaCounts;
  std::vector<std::vector<PixelPoint>> Lines;
};

class DrawCache {
 public:
  // The paths of object `index` at `transform`: those kept when still valid, or made by
  // `make(paths)` and kept.
  template <class Make>
  const ObjectPaths& Paths(std::size_t index, const refhost::SharedObject& object,
                           const refhost::ViewTransform& transform, Make&& make) {
    Entry& entry = EntryFor(index, object);
    if (!entry.HasPaths || !SameTransform(entry.At, transform)) {
      entry.Paths = ObjectPaths{};
      make(entry.Paths);
      entry.At = transform;
      entry.HasPaths = true;
    }
    return entry.Paths;
  }
  // The frame of the object's largest shape, kept until its shapes change.
  template <class Find>
  const std::optional<refmap::Frame>& Largest(std::size_t index, const refhost::SharedObject& object,
                                              Find&& find) {
    Entry& entry = EntryFor(index, object);
    if (!entry.HasLargest) {
      entry.Largest = find(object);
      entry.HasLargest = true;
    }
    return entry.Largest;
  }
  // Entries past the map's last object go.
  void Trim(std::size_t objects);
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Source {
    const void* Points = nullptr;
    std::weak_ptr<const std::vector<TM2Point>> Alive;
    std::string Style;
  };
  struct Entry {
    std::vector<Source> Sources;
    bool HasPaths = false;
    refhost::ViewTransform At;
    ObjectPaths Paths;
    bool HasLargest = false;
    std::optional<refmap::Frame> Largest;
  };
  static bool SameTransform(const refhost::ViewTransform& a, const refhost::ViewTransform& b) {
    return a.OriginX == b.OriginX && a.OriginY == b.OriginY && a.Scale == b.Scale;
  }
  static bool Matches(const Entry& entry, const refhost::SharedObject& object);
  Entry& EntryFor(std::size_t index, const refhost::SharedObject& object);

  std::vector<Entry> entries_;
};

}  // namespace demo
