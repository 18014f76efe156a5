/*
 * Works out each change on a copy of the set and hands it to Become, which compares it with the
 * current one, so an operation that ends where it began returns false.
 */
#include "demo/interactive/Selection.h"

#include <utility>

namespace demo {

bool Selection::Become(std::set<std::size_t> items) {
  if (items == items_) return false;
  items_ = std::move(items);
  return true;
}

bool Selection::Click(std::optional<std::size_t> object, bool adding) {
  if (!adding) return Become(object ? std::set<std::size_t>{*object} : std::set<std::size_t>{});
  if (!object) return false;
  std::set<std::size_t> items = items_;
  // erase returns 0 for an absent index, which is then inserted: adding 5 turns {2, 5} into {2},
  // and {2} into {2, 5}.
  if (!items.erase(*object)) items.insert(*object);
  return Become(std::move(items));
}

bool Selection::Band(const std::vector<std::size_t>& objects, bool adding) {
  std::set<std::size_t> items = adding ? items_ : std::set<std::size_t>{};
  items.insert(objects.begin(), objects.end());
  return Become(std::move(items));
}

bool Selection::Replace(const std::vector<std::size_t>& objects) { return Band(objects, false); }

bool Selection::Clear() { return Become({}); }

bool Selection::Keep(std::size_t count) {
  std::set<std::size_t> items = items_;
  // Keep(3) turns {1, 3, 7} into {1}.
  items.erase(items.lower_bound(count), items.end());
  return Become(std::move(items));
}

}  // namespace demo
