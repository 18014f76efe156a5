/*
 * Keeps the current map between two stacks, steps_ for undo and undone_ for redo. Writes found in
 * the host push the old map onto steps_ and empty undone_. Undo and Redo look for writes first, so
 * a change not yet noticed becomes a step before another map is restored.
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
  undone_.clear();
  // Version numbers are not reused: after undoing from 2 to a saved 1, Modified() is false, and
  // the next write gets 3.
  steps_.push_back(std::exchange(current_, Kept{host_.SharedObjects(), ++lastVersion_}));
  return true;
}

bool MapHistory::Undo() {
  NoticeWrites();
  if (steps_.empty()) return false;
  host_.RestoreObjects(steps_.back().Objects);
  undone_.push_back(std::exchange(current_, std::move(steps_.back())));
  steps_.pop_back();
  return true;
}

bool MapHistory::Redo() {
  NoticeWrites();
  if (undone_.empty()) return false;
  host_.RestoreObjects(undone_.back().Objects);
  steps_.push_back(std::exchange(current_, std::move(undone_.back())));
  undone_.pop_back();
  return true;
}

void MapHistory::Reset() {
  host_.ClearWrites();
  steps_.clear();
  undone_.clear();
  current_ = Kept{host_.SharedObjects(), ++lastVersion_};
  saved_ = current_.Version;
}

}  // namespace demo
