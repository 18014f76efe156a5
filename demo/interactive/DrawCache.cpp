/*
 * Ties what is kept for an object to the shapes it was made from. EntryFor hands out an entry that
 * matches the object's present shapes, emptied first if it did not, so that its callers only have
 * to look at the entry's flags.
 */
#include "demo/interactive/DrawCache.h"

namespace demo {

bool DrawCache::Matches(const Entry& entry, const refhost::SharedObject& object) {
  if (entry.Sources.size() != object.Shapes.size()) return false;
  for (std::size_t i = 0; i < object.Shapes.size(); ++i) {
    const Source& source = entry.Sources[i];
    const refhost::SharedShape& shape = object.Shapes[i];
    // An expired vector's address may be a new vector's: the weak pointer tells them apart.
    if (source.Points != shape.Points.get() || source.Alive.expired() || source.Style != shape.Style)
      return false;
  }
  return true;
}

DrawCache::Entry& DrawCache::EntryFor(std::size_t index, const refhost::SharedObject& object) {
  if (index >= entries_.size()) entries_.resize(index + 1);
  Entry& entry = entries_[index];
  if (!Matches(entry, object)) {
    entry = Entry{};
    // Recorded in the order of the shapes, since Matches compares them index by index.
    for (const refhost::SharedShape& shape : object.Shapes)
      entry.Sources.push_back({shape.Points.get(), shape.Points, shape.Style});
  }
  return entry;
}

void DrawCache::Trim(std::size_t objects) {
  if (entries_.size() > objects) entries_.resize(objects);
}

}  // namespace demo
