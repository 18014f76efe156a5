#include "demo/MapChanges.h"

#include <cstring>
#include <unordered_map>

namespace demo {

std::vector<refhost::MapObject> MapObjects(const refhost::Host& host) {
  std::vector<refhost::MapObject> objects;
  for (const std::string& id : host.ObjectIDs()) objects.push_back(host.Object(id));
  return objects;
}

bool SamePoints(const std::vector<TM2Point>& a, const std::vector<TM2Point>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TM2Point)) == 0);
}

namespace {

bool SameShapes(const std::vector<refhost::Shape>& a, const std::vector<refhost::Shape>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Style != b[i].Style || !SamePoints(a[i].Points, b[i].Points)) return false;
  return true;
}

}  // namespace

MapChanges ChangesBetween(const std::vector<refhost::MapObject>& before,
                          const std::vector<refhost::MapObject>& after) {
  std::unordered_map<std::string, const refhost::MapObject*> earlier;
  for (const refhost::MapObject& object : before) earlier.emplace(object.ID, &object);
  MapChanges changes;
  for (const refhost::MapObject& object : after) {
    const auto found = earlier.find(object.ID);
    if (found == earlier.end()) {
      changes.Created.push_back(object.ID);
    } else if (!SameShapes(found->second->Shapes, object.Shapes)) {
      changes.Changed.push_back(object.ID);
    }
  }
  return changes;
}

}  // namespace demo
