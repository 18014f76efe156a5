#include "demo/MapChanges.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/text.h"
#include "refhost/ShortestDecimal.h"

namespace demo {

// Each call copies points and attribute data into new shared blocks, so later changes to the given
// objects do not show in the result. Two results of this function share no blocks, even for equal
// objects.
std::vector<refhost::SharedObject> Shared(const std::vector<refhost::MapObject>& objects) {
  std::vector<refhost::SharedObject> shared;
  shared.reserve(objects.size());
  for (const refhost::MapObject& object : objects) {
    refhost::SharedObject& look = shared.emplace_back(refhost::SharedObject{
        object.ID, object.Layer, {}, std::make_shared<const refhost::Attributes>(object.Data)});
    for (const refhost::Shape& shape : object.Shapes)
      look.Shapes.push_back({std::make_shared<const std::vector<TM2Point>>(shape.Points), shape.Style});
  }
  return shared;
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different. The empty case is split off
// because data() may then be null, which memcmp must not be given.
bool SamePoints(const std::vector<TM2Point>& a, const std::vector<TM2Point>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TM2Point)) == 0);
}

namespace {

// Equal pointers settle a shape without reading its points; the bytes are compared when the
// pointers differ.
bool SameShapes(const std::vector<refhost::SharedShape>& a, const std::vector<refhost::SharedShape>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Style != b[i].Style || (a[i].Points != b[i].Points && !SamePoints(*a[i].Points, *b[i].Points)))
      return false;
  return true;
}

// The text between the quotes after `name=` in a journal entry's arguments.
std::string QuotedArgument(const std::string& args, std::string_view name) {
  const std::string marker = std::string(name) + "=\"";
  const std::size_t at = args.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t start = at + marker.size();
  // With no closing quote, find gives npos and the count stays huge, so substr returns the rest of
  // the text.
  return args.substr(start, args.find('"', start) - start);
}

// Point kinds whose coordinates the transform changes. Points of other kinds must keep their
// coordinates bit for bit.
bool Moves(std::int32_t kind) {
  return kind == kPointVertex1 || kind == kPointVertex2 || kind == kPointAttached;
}

// Shapes transformed `passes` times: copies of the looked-at points, one object at a time.
std::vector<refhost::Shape> Transformed(const std::vector<refhost::SharedShape>& looked, int passes,
                                        const ExpectedRun& expected) {
  std::vector<refhost::Shape> shapes;
  shapes.reserve(looked.size());
  for (const refhost::SharedShape& shape : looked) shapes.push_back({*shape.Points, shape.Style});
  // Each pass starts from the result of the one before. If the transform adds 10 to X, a point at
  // 5 ends at 25 after two passes; with zero passes the shapes come back unchanged.
  for (int pass = 0; pass < passes; ++pass)
    for (refhost::Shape& shape : shapes)
      for (TM2Point& point : shape.Points)
        if (Moves(point.Kind)) {
          const TM2MapPoint moved = expected.Transform({point.X, point.Y});
          point.X = moved.X;
          point.Y = moved.Y;
        }
  return shapes;
}

// The first difference between the shapes and the expected ones; empty when there is none.
std::string ShapesDiffer(const std::vector<refhost::SharedShape>& got,
                         const std::vector<refhost::Shape>& wanted, double tolerance) {
  if (got.size() != wanted.size())
    return std::to_string(got.size()) + " shapes, not " + std::to_string(wanted.size());
  for (std::size_t s = 0; s < got.size(); ++s) {
    const std::string shape = "shape " + std::to_string(s + 1);
    if (got[s].Style != wanted[s].Style)
      return shape + ": style \"" + got[s].Style + "\", not \"" + wanted[s].Style + "\"";
    const std::vector<TM2Point>& g = *got[s].Points;
    const std::vector<TM2Point>& w = wanted[s].Points;
    if (g.size() != w.size())
      return shape + ": " + std::to_string(g.size()) + " points, not " + std::to_string(w.size());
    for (std::size_t p = 0; p < g.size(); ++p) {
      const std::string point = shape + ", point " + std::to_string(p + 1);
      if (g[p].Kind != w[p].Kind)
        return point + ": kind " + std::to_string(g[p].Kind) + ", not " + std::to_string(w[p].Kind);
      if (std::memcmp(g[p].Extra, w[p].Extra, sizeof g[p].Extra) != 0)
        return point + ": its other bytes changed";
      const double scale = std::max({1.0, std::fabs(w[p].X), std::fabs(w[p].Y)});
      const bool there = Moves(w[p].Kind) && tolerance > 0.0
                             ? std::fabs(g[p].X - w[p].X) <= tolerance * scale &&
                                   std::fabs(g[p].Y - w[p].Y) <= tolerance * scale
                             : std::memcmp(&g[p].X, &w[p].X, sizeof g[p].X) == 0 &&
                                   std::memcmp(&g[p].Y, &w[p].Y, sizeof g[p].Y) == 0;
      if (!there)
        return point + " (kind " + std::to_string(w[p].Kind) + "): " + refhost::PointText(g[p].X, g[p].Y) +
               ", expected " + refhost::PointText(w[p].X, w[p].Y);
    }
  }
  return {};
}

}  // namespace

// Reads the journal from index `from` on. The n-th successful CreateObject gets the n-th ID of
// newObjects, so that list must be in order of creation; when it is too short, the ID is left
// empty.
RunCalls CallsOfRun(const std::vector<refhost::Call>& journal, std::size_t from,
                    const std::vector<std::string>& newObjects) {
  RunCalls calls;
  std::string lastRead;
  std::size_t created = 0;
  for (std::size_t i = from; i < journal.size(); ++i) {
    const refhost::Call& call = journal[i];
    // A failed call changed nothing that is to be judged, and it must not use up an ID from
    // newObjects either.
    if (call.Interface != "IM2MapObjects" || FAILED(call.Result)) continue;
    if (call.Method == "GetObjectShapes") {
      lastRead = QuotedArgument(call.Args, "object");
    } else if (call.Method == "SetObjectShapes") {
      calls.Written.push_back(QuotedArgument(call.Args, "object"));
    } else if (call.Method == "CreateObject") {
      // The source of a copy is taken to be the object whose shapes were last read. Reading "7"
      // and then creating twice with no read between gives two copies of "7".
      calls.Created.push_back({created < newObjects.size() ? newObjects[created] : std::string(), lastRead});
      ++created;
    }
  }
  return calls;
}

namespace {

using ObjectsByID = std::unordered_map<std::string, const refhost::SharedObject*>;
using CountByID = std::map<std::string, int>;

ObjectsByID ByID(const std::vector<refhost::SharedObject>& objects) {
  ObjectsByID byID;
  for (const refhost::SharedObject& object : objects) byID.emplace(object.ID, &object);
  return byID;
}

int CountOf(const CountByID& counts, const std::string& id) {
  const auto found = counts.find(id);
  return found == counts.end() ? 0 : found->second;
}

bool IsSelected(const ExpectedRun& expected, const std::string& id) {
  return std::find(expected.Selection.begin(), expected.Selection.end(), id) != expected.Selection.end();
}

// As many objects new on the map as CreateObject calls succeeded.
void JudgeNewObjectCount(const ObjectsByID& earlier, const std::vector<refhost::SharedObject>& after,
                         const RunCalls& calls, std::vector<std::string>& faults) {
  std::size_t newCount = 0;
  for (const refhost::SharedObject& object : after) newCount += earlier.count(object.ID) == 0;
  if (newCount != calls.Created.size())
    faults.push_back(std::to_string(newCount) + " objects are new on the map, but " +
                     std::to_string(calls.Created.size()) + " CreateObject calls succeeded");
}

// Each object that was on the map before is still there in its layer with its data, its shapes
// transformed once per write (untouched when not written).
void JudgeEarlierObjects(const std::vector<refhost::SharedObject>& before, const ObjectsByID& now,
                         const CountByID& writes, const ExpectedRun& expected,
                         std::vector<std::string>& faults) {
  for (const refhost::SharedObject& object : before) {
    const auto found = now.find(object.ID);
    const std::string name = "object " + object.ID;
    if (found == now.end()) {
      faults.push_back(name + " is gone from the map");
      continue;
    }
    const refhost::SharedObject& got = *found->second;
    if (got.Layer != object.Layer)
      faults.push_back(name + " moved to the layer \"" + platform::Cp1251ToUtf8(got.Layer) + "\"");
    if (got.Data != object.Data && *got.Data != *object.Data)
      faults.push_back(name + ": its attribute data changed");
    const int passes = CountOf(writes, object.ID);
    if (passes == 0 && SameShapes(got.Shapes, object.Shapes)) continue;
    const std::string differs = ShapesDiffer(got.Shapes, Transformed(object.Shapes, passes, expected),
                                             passes ? expected.Tolerance : 0.0);
    if (!differs.empty())
      faults.push_back(name +
                       (passes ? ", written " + std::to_string(passes) + " time(s)" : ", not written") +
                       ": " + differs);
  }
}

// Each copy is its source transformed once more, never written, in the layer of new objects,
// with the data of its selected object when the run copies it and none otherwise. Gives the
// number of copies of each selected object: copy k of one is made from copy k - 1, so that the
// selected object is the root of its chain.
CountByID JudgeCopies(const ObjectsByID& now, const RunCalls& calls, const CountByID& writes,
                      const ExpectedRun& expected, std::vector<std::string>& faults) {
  std::map<std::string, std::string> rootOf;
  CountByID copiesOf;
  for (const RunCalls::Copy& copy : calls.Created) {
    const std::string name = "copy " + copy.ID;
    const auto self = now.find(copy.ID);
    const auto source = now.find(copy.Source);
    if (self == now.end() || source == now.end()) {
      faults.push_back(name + " of object \"" + copy.Source + "\": the copy or its source is not on the map");
      continue;
    }
    const auto root = rootOf.find(copy.Source);
    const std::string original = root == rootOf.end() ? copy.Source : root->second;
    rootOf[copy.ID] = original;
    ++copiesOf[original];
    if (writes.count(copy.ID)) faults.push_back(name + " was written after it was made");
    const refhost::SharedObject& got = *self->second;
    const std::string of = name + " (of object " + copy.Source + ")";
    if (got.Layer != expected.Layer)
      faults.push_back(of + " is in the layer \"" + platform::Cp1251ToUtf8(got.Layer) + "\", not \"" +
                       platform::Cp1251ToUtf8(expected.Layer) + "\"");
    const auto originalObject = now.find(original);
    const refhost::Attributes wantedData = expected.Semantics && originalObject != now.end()
                                               ? *originalObject->second->Data
                                               : refhost::Attributes{};
    if (*got.Data != wantedData)
      faults.push_back(of + (expected.Semantics ? " does not carry the attribute data of object " + original
                                                : " has attribute data, though none was to be copied"));
    const std::string differs =
        ShapesDiffer(got.Shapes, Transformed(source->second->Shapes, 1, expected), expected.Tolerance);
    if (!differs.empty()) faults.push_back(of + ": " + differs);
  }
  return copiesOf;
}

// Only selected objects were written or copied; after a completed run, each selected object
// once written in place or with all its copies.
void JudgeSelectionTouched(const RunCalls& calls, const CountByID& writes, const CountByID& copiesOf,
                           const ExpectedRun& expected, std::vector<std::string>& faults) {
  for (const std::string& id : calls.Written)
    if (!IsSelected(expected, id))
      faults.push_back("object " + id + " was written, though it was not selected");
  for (const auto& [root, count] : copiesOf)
    if (!IsSelected(expected, root))
      faults.push_back("object " + root + " was copied, though it was not selected");
  if (!expected.Completed) return;
  for (const std::string& id : expected.Selection) {
    const int got = expected.Copies > 0 ? CountOf(copiesOf, id) : CountOf(writes, id);
    const int wanted = expected.Copies > 0 ? expected.Copies : 1;
    if (got != wanted)
      faults.push_back("selected object " + id +
                       (expected.Copies > 0 ? " has " + std::to_string(got) + " copies"
                                            : " was written " + std::to_string(got) + " time(s)") +
                       ", not " + std::to_string(wanted));
  }
}

}  // namespace

std::vector<std::string> JudgeRun(const std::vector<refhost::SharedObject>& before,
                                  const std::vector<refhost::SharedObject>& after, const RunCalls& calls,
                                  const ExpectedRun& expected) {
  std::vector<std::string> faults;
  const ObjectsByID now = ByID(after);
  CountByID writes;
  for (const std::string& id : calls.Written) ++writes[id];
  JudgeNewObjectCount(ByID(before), after, calls, faults);
  JudgeEarlierObjects(before, now, writes, expected, faults);
  const CountByID copiesOf = JudgeCopies(now, calls, writes, expected, faults);
  JudgeSelectionTouched(calls, writes, copiesOf, expected, faults);
  return faults;
}

// Rebuilds the calls without a journal. The order of writes to different objects is lost, which
// JudgeRun can bear because it counts writes per ID.
RunCalls CallsFromCounts(const refhost::Host& host, const std::vector<std::string>& selection, int copies) {
  RunCalls calls;
  for (const auto& [id, count] : host.WrittenObjects())
    for (int i = 0; i < count; ++i) calls.Written.push_back(id);
  const auto created = host.CreatedObjects();
  for (std::size_t j = 0; j < created.size(); ++j) {
    // Assumes that the copies of one selected object are created in a row, in the order of the
    // selection. For A and B with 3 copies, created objects 0 and 3 come from A and B, and 1, 2, 4
    // and 5 each from the one before. Zero or fewer copies count as chains of one; a chain beyond
    // the selection starts with an empty source.
    const std::size_t chain = copies > 0 ? static_cast<std::size_t>(copies) : 1;
    const std::string source = j % chain == 0
                                   ? (j / chain < selection.size() ? selection[j / chain] : std::string())
                                   : created[j - 1].first;
    calls.Created.push_back({created[j].first, source});
  }
  return calls;
}

}  // namespace demo
