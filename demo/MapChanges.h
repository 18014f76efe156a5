// What the add-on did to the host's map between two looks at it.
#pragma once

#include <string>
#include <vector>

#include "host/M2Records.h"
#include "refhost/RefHost.h"

namespace demo {

// The objects of the map, in creation order.
std::vector<refhost::MapObject> MapObjects(const refhost::Host& host);

// Two contours with the same points, byte for byte.
bool SamePoints(const std::vector<TM2Point>& a, const std::vector<TM2Point>& b);

// Objects that were not there before, and objects whose shapes are no longer the same.
struct MapChanges {
  std::vector<std::string> Created;
  std::vector<std::string> Changed;
};
MapChanges ChangesBetween(const std::vector<refhost::MapObject>& before,
                          const std::vector<refhost::MapObject>& after);

}  // namespace demo
