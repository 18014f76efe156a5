// The window's selection: the indexes of the selected objects in the look at the map, and what
// the selection tool's clicks and bands do to it. Each change says whether anything changed,
// so that the host is told only then.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

namespace demo {

class Selection {
 public:
  const std::set<std::size_t>& Items() const { return items_; }

  // A click on an object or on nothing: selects it alone, or clears the selection. Adding
  // (Shift), it takes the object in or out and a click on nothing changes nothing.
  bool Click(std::optional<std::size_t> object, bool adding);
  // A rubber band's objects: they become the selection, or adding, join it.
  bool Band(const std::vector<std::size_t>& objects, bool adding);
  bool Replace(const std::vector<std::size_t>& objects);
  bool Clear();
  // Drops the objects from `count` on: a map put back has fewer objects.
  bool Keep(std::size_t count);

 private:
  bool Become(std::set<std::size_t> items);
  std::set<std::size_t> items_;
};

}  // namespace demo
