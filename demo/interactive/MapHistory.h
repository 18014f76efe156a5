// The map's history in the window: the map as it was before each run of the add-on that wrote
// to it, as many steps back as there were runs, the maps that undo took back (for redo, until
// the next change), and whether the map is the one last saved.
//
// The history keeps the current map as a baseline. When the host shows writes of the add-on
// (checked whenever the window asks), the baseline goes onto the history and the map as it is
// now becomes the baseline. The kept maps are looks that share their points with the host's
// map, so a step costs only what the run replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "refhost/RefHost.h"

namespace demo {

class MapHistory {
 public:
  // The host's map as it is now is the baseline, and the map as saved; earlier writes are
  // forgotten.
  explicit MapHistory(refhost::Host& host);

  // Whether the add-on wrote since the last look; if it did, the step is kept.
  bool NoticeWrites();
  bool CanUndo() const { return !steps_.empty(); }
  std::size_t Steps() const { return steps_.size(); }
  // Puts the last kept map back into the host; false when there is none. The map it replaces
  // can be redone.
  bool Undo();
  bool CanRedo() const { return !undone_.empty(); }
  // Puts the map that the last undo took back into the host again; false when there is none,
  // or when the add-on wrote since (a new change drops what was undone).
  bool Redo();
  // The host's map, read anew, is the baseline and the map as saved; steps back and forth go.
  void Reset();
  // The map that the host holds now (the baseline).
  const std::vector<refhost::SharedObject>& Current() const { return current_.Objects; }

  void MarkSaved() { saved_ = current_.Version; }
  // Whether the map differs from the one last saved (or read).
  bool Modified() const { return current_.Version != saved_; }

 private:
  struct Kept {
    std::vector<refhost::SharedObject> Objects;
    std::uint64_t Version = 0;  // the same map has the same number
  };

  refhost::Host& host_;
  Kept current_;
  std::vector<Kept> steps_;
  std::vector<Kept> undone_;  // the last undone on top
  std::uint64_t lastVersion_ = 0;
  std::uint64_t saved_ = 0;
};

}  // namespace demo
