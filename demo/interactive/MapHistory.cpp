/*
 * Moves maps between the host and a stack of steps, each with its version number, so undo also
 * brings back what Modified() compares.
 */
#include "demo/interactive/MapHistory.h"

#include <utility>

namespace demo {

MapHistory::MapHistory(refhost::Host& host) : host_(host), current_{host.SharedObjects(), 0} {
  host_.ClearWrites();
}

bool MapHistory::NoticeWrites() {
  if (host_.WrittenObjects().empty() && host_.CreatedObjects().empty()) return false;
  host_.ClearWrites();
  steps_.push_back(std::exchange(current_, Kept{host_.SharedObjects(), ++lastVersion_}));
  return true;
}

bool MapHistory::Undo() {
  // Writes not yet noticed first become the step undone here.
  NoticeWrites();
  if (steps_.empty()) return false;
  host_.RestoreObjects(steps_.back().Objects);
  current_ = std::move(steps_.back());
  steps_.pop_back();
  return true;
}

}  // namespace demo
