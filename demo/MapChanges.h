// What the add-on did to the host's map between two looks at it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/M2Records.h"
#include "refhost/RefHost.h"

namespace demo {

// Objects as a look at the map takes them, from objects made elsewhere.
std::vector<refhost::SharedObject> Shared(const std::vector<refhost::MapObject>& objects);

// Two contours with the same points, byte for byte.
bool SamePoints(const std::vector<TM2Point>& a, const std::vector<TM2Point>& b);

// What a run of a move or rotate did, as the host's journal of its calls shows it.
struct RunCalls {
  // The object of each SetObjectShapes call that succeeded, in order: the objects changed.
  std::vector<std::string> Written;
  // Each object that a CreateObject call made, and the object whose shapes the add-on read
  // last before it (GetObjectShapes): the one it is a copy of.
  struct Copy {
    std::string ID;
    std::string Source;
  };
  std::vector<Copy> Created;
};
// The calls of the journal from the entry `from` on. The new objects are the IDs that the map
// has now and had not before, in creation order; each is matched with its CreateObject call.
RunCalls CallsOfRun(const std::vector<refhost::Call>& journal, std::size_t from,
                    const std::vector<std::string>& newObjects);

// The same from the host's counts of what was written, for a host without a journal: the
// copies are taken to be made in chains of `copies` per selected object, in selection order.
RunCalls CallsFromCounts(const refhost::Host& host, const std::vector<std::string>& selection, int copies);

// What the run was asked to do, worked out here without the add-on.
struct ExpectedRun {
  // Where a point of kind 1, 2 or 3 goes in one pass; points of other kinds stay.
  std::function<TM2MapPoint(const TM2MapPoint&)> Transform;
  // How far a coordinate may be from the expected one, relative to the larger of 1 and the
  // size of the expected coordinates; 0: exactly there.
  double Tolerance = 0.0;
  std::vector<std::string> Selection;  // the objects selected when the window opened
  int Copies = 0;                      // passes per selected object as copies; 0 in place
  std::string Layer;                   // the layer of new objects, Windows-1251
  bool Semantics = false;              // copies carry their source's attribute data
  bool Completed = true;               // the run ended with the closing message, not an error
};

// Every way in which the map after the run differs from what the calls and the expected run
// make it: each copy against its source transformed once more, in its layer, with its data;
// each written object against its shapes before, transformed once per write; every other
// object untouched; and with a completed run, one write or `Copies` copies per selected object.
std::vector<std::string> JudgeRun(const std::vector<refhost::SharedObject>& before,
                                  const std::vector<refhost::SharedObject>& after, const RunCalls& calls,
                                  const ExpectedRun& expected);

}  // namespace demo
