#include "demo/map/GeoJson.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace refmap {

namespace {

// Ordered, so that properties keep their order both ways.
using Json = nlohmann::ordered_json;
using refhost::Attributes;
using refhost::Shape;

constexpr std::string_view kInputIdAttribute = "@id";
constexpr std::size_t kMaxIdLength = TM2ID::kCapacity;
constexpr int kMaxCollectionDepth = 32;  // deeper nesting is no map, and would only use up the stack
// JSON is written by recursion, and a value nested some thousand levels deep would use up the
// stack: a property value may nest at most this many arrays and objects, both ways, and a
// text no more than that and the four levels that a FeatureCollection puts around a property
// value (the collection, its features, the feature, its properties). A geometry needs fewer
// than 80 levels.
constexpr std::size_t kMaxValueNesting = 500;
constexpr std::size_t kMaxNesting = kMaxValueNesting + 4;

// The offset at which the arrays and objects of a JSON text first nest deeper than the limit;
// nullopt when they never do. Brackets inside strings do not count.
std::optional<std::size_t> TooDeepAt(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

std::string NestedTooDeep(std::size_t limit) {
  return "nests more than " + std::to_string(limit) + " arrays and objects";
}

// --- the point's Extra bytes ---

std::uint64_t ExtraBits(const TM2Point& point) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, point.Extra, sizeof bits);
  return bits;
}

void SetExtraBits(TM2Point& point, std::uint64_t bits) { std::memcpy(point.Extra, &bits, sizeof bits); }

// --- where in a feature ---

// A place inside one feature: a chain of member names and array indices on the stack, made
// into text ("geometry.coordinates[0][2]") only when something there is wrong.
struct Where {
  const Where* Parent = nullptr;
  std::string_view Name;  // empty: an array element, at Index
  std::size_t Index = 0;

  Where Child(std::string_view name) const { return {this, name, 0}; }
  Where At(std::size_t index) const { return {this, {}, index}; }

  std::string Text() const {
    std::string text = Parent ? Parent->Text() : std::string();
    if (!Name.empty()) {
      if (!text.empty()) text += '.';
      text += Name;
    } else if (Parent) {
      text += '[' + std::to_string(Index) + ']';
    }
    return text;
  }
};

// What is wrong at a place of one feature; the feature's loop adds which feature it is.
struct FeatureFault {
  std::string Place;
  std::string What;
};

[[noreturn]] void Fail(const Where& where, std::string what) {
  throw FeatureFault{where.Text(), std::move(what)};
}

// --- reading JSON values ---

const Json* MemberOf(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// The "type" member's text; empty when there is none.
std::string_view TypeOf(const Json& object) {
  const Json* type = MemberOf(object, "type");
  return type && type->is_string() ? std::string_view(type->get_ref<const std::string&>())
                                   : std::string_view();
}

const Json& ArrayAt(const Json& value, const Where& where, std::string_view of) {
  if (!value.is_array()) Fail(where, "expected an array of " + std::string(of));
  return value;
}

const Json& RequiredMember(const Json& object, std::string_view name, const Where& where) {
  const Json* member = MemberOf(object, name);
  if (!member) Fail(where, "a " + std::string(TypeOf(object)) + " needs \"" + std::string(name) + "\"");
  return *member;
}

// An ID of the host, a layer or a style, from JSON text: the host holds its texts in
// Windows-1251, and an ID is at most 15 of its characters.
std::string HostIdOf(const Json& value, const Where& where, std::size_t minLength, const std::string& what) {
  const std::string sizes = what + " must be a text of " + std::to_string(minLength) + " to 15 characters";
  if (!value.is_string()) Fail(where, sizes);
  const auto& utf8 = value.get_ref<const std::string&>();
  std::string id;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const int byte = platform::CodePointToCp1251(platform::NextCodePoint(utf8, pos));
    if (byte < 0) Fail(where, what + " \"" + utf8 + "\" has characters that Windows-1251 lacks");
    id += static_cast<char>(byte);
  }
  if (id.size() < minLength || id.size() > kMaxIdLength) Fail(where, sizes);
  return id;
}

// --- reading geometry ---

TM2Point ReadPosition(const Json& position, const Where& where) {
  if (!position.is_array() || position.size() < 2 || position.size() > 3)
    Fail(where, "a position needs 2 or 3 numbers");
  for (std::size_t i = 0; i < position.size(); ++i)
    if (!position[i].is_number()) Fail(where.At(i), "a position holds numbers only");
  // The parser refuses numbers that overflow, so every number here is finite.
  TM2Point point = refhost::Point(position[0].get<double>(), position[1].get<double>(), kPointVertex1);
  SetExtraBits(point,
               position.size() == 3 ? std::bit_cast<std::uint64_t>(position[2].get<double>()) : kNoAltitude);
  return point;
}

Shape ReadContour(const Json& positions, const Where& where, std::string_view style) {
  ArrayAt(positions, where, "positions");
  Shape shape{{}, std::string(style)};
  shape.Points.reserve(positions.size());
  for (std::size_t i = 0; i < positions.size(); ++i)
    shape.Points.push_back(ReadPosition(positions[i], where.At(i)));
  return shape;
}

void ReadPolygon(const Json& rings, const Where& where, std::vector<Shape>& shapes) {
  ArrayAt(rings, where, "rings");
  for (std::size_t i = 0; i < rings.size(); ++i)
    shapes.push_back(ReadContour(rings[i], where.At(i), i == 0 ? kAreaStyle : kHoleStyle));
}

// A LineString's style: "line", or the one its "shapeStyle" records.
std::string LineStyleOf(const Json& geometry, const Where& where) {
  const Json* style = MemberOf(geometry, "shapeStyle");
  return style ? HostIdOf(*style, where.Child("shapeStyle"), 0, "a shape style") : std::string(kLineStyle);
}

void ReadGeometry(const Json& geometry, const Where& where, std::vector<Shape>& shapes, int depth) {
  if (!geometry.is_object()) Fail(where, "a geometry must be a JSON object or null");
  const std::string_view type = TypeOf(geometry);
  if (type == "GeometryCollection") {
    if (depth >= kMaxCollectionDepth) Fail(where, "geometry collections nested too deep");
    const Where at = where.Child("geometries");
    const Json& members = ArrayAt(RequiredMember(geometry, "geometries", where), at, "geometries");
    for (std::size_t i = 0; i < members.size(); ++i) ReadGeometry(members[i], at.At(i), shapes, depth + 1);
    return;
  }
  const Where at = where.Child("coordinates");
  const bool known = type == "Point" || type == "MultiPoint" || type == "LineString" ||
                     type == "MultiLineString" || type == "Polygon" || type == "MultiPolygon";
  if (!known) Fail(where.Child("type"), "not a GeoJSON geometry type: \"" + std::string(type) + "\"");
  const Json& coordinates = RequiredMember(geometry, "coordinates", where);
  if (type == "Point") {
    shapes.push_back({{ReadPosition(coordinates, at)}, std::string(kPointStyle)});
  } else if (type == "MultiPoint") {
    ArrayAt(coordinates, at, "positions");
    for (std::size_t i = 0; i < coordinates.size(); ++i)
      shapes.push_back({{ReadPosition(coordinates[i], at.At(i))}, std::string(kPointStyle)});
  } else if (type == "LineString") {
    shapes.push_back(ReadContour(coordinates, at, LineStyleOf(geometry, where)));
  } else if (type == "MultiLineString") {
    ArrayAt(coordinates, at, "lines");
    for (std::size_t i = 0; i < coordinates.size(); ++i)
      shapes.push_back(ReadContour(coordinates[i], at.At(i), kLineStyle));
  } else if (type == "Polygon") {
    ReadPolygon(coordinates, at, shapes);
  } else {
    ArrayAt(coordinates, at, "polygons");
    for (std::size_t i = 0; i < coordinates.size(); ++i) ReadPolygon(coordinates[i], at.At(i), shapes);
  }
}

// --- reading the other members ---

std::int32_t ReadKind(const Json& value, const Where& where) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= std::uint64_t{kMax}
                    : value.is_number_integer()
                        ? value.get<std::int64_t>() >= kMin && value.get<std::int64_t>() <= kMax
                        : false;
  if (!fits) Fail(where, "a point kind must be a 32-bit integer");
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

void SetKinds(Shape& shape, std::int32_t kind) {
  for (auto& point : shape.Points) point.Kind = kind;
}

void ApplyPointKinds(const Json& kinds, const Where& where, std::vector<Shape>& shapes) {
  if (!kinds.is_array()) {
    if (!kinds.is_number()) Fail(where, "must be an integer or an array with one entry per shape");
    const auto kind = ReadKind(kinds, where);
    for (auto& shape : shapes) SetKinds(shape, kind);
    return;
  }
  if (kinds.size() != shapes.size())
    Fail(where, "needs one entry per shape: " + std::to_string(shapes.size()) + ", not " +
                    std::to_string(kinds.size()));
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const Json& entry = kinds[s];
    const Where at = where.At(s);
    auto& points = shapes[s].Points;
    if (!entry.is_array()) {
      SetKinds(shapes[s], ReadKind(entry, at));
      continue;
    }
    if (entry.size() != points.size())
      Fail(at, "needs one kind per point: " + std::to_string(points.size()) + ", not " +
                   std::to_string(entry.size()));
    for (std::size_t p = 0; p < points.size(); ++p) points[p].Kind = ReadKind(entry[p], at.At(p));
  }
}

std::string ReadLayer(const Json& feature, const Where& where) {
  const Json* layer = MemberOf(feature, "layer");
  return layer ? HostIdOf(*layer, where.Child("layer"), 1, "a layer") : std::string(refhost::kDefaultLayer);
}

// The JSON text of the input's id: "inputId" where the feature has that member (a file
// that this unit wrote), else "id".
std::optional<std::string> ReadInputId(const Json& feature, const Where& where) {
  const std::string_view name = MemberOf(feature, "inputId") ? "inputId" : "id";
  const Json* id = MemberOf(feature, name);
  if (!id || id->is_null()) return std::nullopt;
  if (!id->is_string() && !id->is_number()) Fail(where.Child(name), "an id must be a string or a number");
  return id->dump();
}

Attributes ReadAttributes(const Json& feature, const Where& where) {
  Attributes data;
  if (auto id = ReadInputId(feature, where)) data.emplace_back(kInputIdAttribute, std::move(*id));
  const Json* properties = MemberOf(feature, "properties");
  if (!properties || properties->is_null()) return data;
  const Where at = where.Child("properties");
  if (!properties->is_object()) Fail(at, "properties must be a JSON object or null");
  for (const auto& [name, value] : properties->items()) {
    if (name == kInputIdAttribute) Fail(at, "the property name \"@id\" is kept for the feature's input id");
    std::string text = value.dump();
    if (TooDeepAt(text, kMaxValueNesting))
      Fail(at, "the value of \"" + name + "\" " + NestedTooDeep(kMaxValueNesting));
    data.emplace_back(name, std::move(text));
  }
  return data;
}

// --- reading features ---

struct PendingObject {
  std::string Layer;
  std::vector<Shape> Shapes;
  Attributes Data;
};

PendingObject ReadFeature(const Json& feature, const Where& where) {
  if (TypeOf(feature) != "Feature") Fail(where, "a feature needs \"type\": \"Feature\"");
  PendingObject object{ReadLayer(feature, where), {}, ReadAttributes(feature, where)};
  if (const Json* geometry = MemberOf(feature, "geometry"); geometry && !geometry->is_null())
    ReadGeometry(*geometry, where.Child("geometry"), object.Shapes, 0);
  if (const Json* kinds = MemberOf(feature, "pointKinds"))
    ApplyPointKinds(*kinds, where.Child("pointKinds"), object.Shapes);
  return object;
}

// "feature 3 (\"id\": \"FRA\")", counted from 1.
std::string FeatureName(const Json& feature, std::size_t index) {
  std::string name = "feature " + std::to_string(index + 1);
  if (const Json* id = MemberOf(feature, "id"); id && (id->is_string() || id->is_number()))
    name += " (\"id\": " + id->dump() + ")";
  return name;
}

// The document as nlohmann's own parser builds it, but for the array "features" of the
// top-level object: each of its elements is read into an object as soon as it is complete,
// and dropped, so that the tree of a large map never exists as a whole. What is wrong with the
// text itself stops the parse where it is found, naming the place: a member named twice in one
// object (nlohmann would keep the last, and lose what came before), bytes that are no UTF-8.
// What is wrong with a feature is kept until the text has been parsed to its end: a text that
// is not JSON is reported as such first, and then the first feature that is wrong, as a whole
// tree would be.
class FeatureStream {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit FeatureStream(std::string_view text) : text_(text) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool value) { return Put(value); }
  bool number_integer(number_integer_t value) { return Put(value); }
  bool number_unsigned(number_unsigned_t value) { return Put(value); }
  bool number_float(number_float_t value, const string_t&) { return Put(value); }
  bool string(string_t& value) { return Put(std::move(value)); }
  bool binary(binary_t& value) { return Put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) {
    nextIsFeatures_ = valuePending_ = false;
    open_.push_back(Place(Json::object()));
    return true;
  }
  bool start_array(std::size_t) {
    Json* array = Place(Json::array());
    if (nextIsFeatures_) {
      features_ = array;
      streamed_ = true;
    }
    nextIsFeatures_ = valuePending_ = false;
    open_.push_back(array);
    return true;
  }
  bool key(string_t& name) {
    const auto [member, added] = open_.back()->get_ref<Json::object_t&>().emplace(name, nullptr);
    if (!added) return Stop(Here() + ": the member \"" + name + "\" appears twice");
    nextIsFeatures_ = open_.size() == 1 && name == "features";
    valuePending_ = true;
    member_ = &member->second;
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  // Bytes that are no UTF-8 stop nlohmann's lexer where they are, inside a string or not.
  template <class Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception& error) {
    // Every sequence that starts before the position ends within three bytes after it.
    const std::string_view read = text_.substr(0, position + 3);
    const auto malformed = platform::FindNotUtf8(read);
    if (!malformed || malformed->Offset >= position) throw error;
    std::string what = "not valid UTF-8 at byte " + std::to_string(malformed->Offset + 1) + " (" +
                       platform::NotUtf8Bytes(read, *malformed) + ")";
    if (!open_.empty() && open_.back()->is_object() && !valuePending_) what = "a member's name is " + what;
    const std::string here = Here();
    return Stop(here.empty() ? what : here + ": " + what);
  }

  // What stopped the parse, when something did.
  const std::optional<std::string>& Stopped() const { return stopped_; }
  const Json& Document() const { return document_; }
  // Whether the document's "features" were read here: that member is an array.
  bool Streamed() const { return streamed_; }
  std::vector<PendingObject> TakeObjects() {
    if (fault_) throw EMapFormat(*fault_);
    return std::move(objects_);
  }

 private:
  template <class Value>
  bool Put(Value&& value) {
    Place(Json(std::forward<Value>(value)));
    nextIsFeatures_ = valuePending_ = false;
    Completed();
    return true;
  }

  bool Close() {
    // Members added to the document later may move the array: it is not looked at again.
    if (open_.back() == features_) features_ = nullptr;
    open_.pop_back();
    valuePending_ = false;
    Completed();
    return true;
  }

  bool Stop(std::string what) {
    stopped_ = std::move(what);
    return false;
  }

  Json* Place(Json value) {
    if (open_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  // A value is complete: a feature when it is an element of the features array.
  void Completed() {
    if (!features_ || open_.size() != 2 || open_.back() != features_) return;
    const Json& feature = features_->back();
    const std::size_t index = count_++;
    if (!fault_) {
      try {
        objects_.push_back(ReadFeature(feature, Where{}));
      } catch (const FeatureFault& fault) {
        const auto place = fault.Place.empty() ? std::string() : " at " + fault.Place;
        fault_ = FeatureName(feature, index) + place + ": " + fault.What;
        objects_.clear();
      }
    }
    features_->erase(features_->size() - 1);
  }

  // Where the parser is, as the faults of a feature name it: "feature 3 (\"id\": 7) at
  // properties.name", or "the document at meta" outside the features; empty outside the
  // document's object.
  std::string Here() const {
    if (open_.empty()) return {};
    const bool inFeatures = features_ && open_.size() >= 2 && open_[1] == features_;
    if (inFeatures && open_.size() == 2) return "feature " + std::to_string(count_ + 1);
    std::string here = inFeatures                       ? FeatureName(features_->back(), count_)
                       : TypeOf(document_) == "Feature" ? FeatureName(document_, 0)
                                                        : std::string("the document");
    const std::string path = PathFrom(inFeatures ? 2 : 0);
    return path.empty() ? here : here + " at " + path;
  }

  // The members and elements being read, from the open value at that depth down.
  std::string PathFrom(std::size_t depth) const {
    std::string path;
    for (std::size_t d = depth; d < open_.size(); ++d) {
      const Json& value = *open_[d];
      const bool innermost = d + 1 == open_.size();
      if (value.is_array()) {
        path += '[' + std::to_string(innermost ? value.size() : value.size() - 1) + ']';
      } else if (!innermost || valuePending_) {
        // Names are unique, so the member being read is the last one added.
        if (!path.empty()) path += '.';
        path += value.get_ref<const Json::object_t&>().back().first;
      }
    }
    return path;
  }

  std::string_view text_;
  Json document_;
  std::vector<Json*> open_;    // the arrays and objects being read, outermost first
  Json* member_ = nullptr;     // where the value after the last key goes
  bool valuePending_ = false;  // a key was read, its value not yet begun
  bool nextIsFeatures_ = false;
  Json* features_ = nullptr;  // while it is being read
  bool streamed_ = false;
  std::size_t count_ = 0;
  std::vector<PendingObject> objects_;
  std::optional<std::string> fault_;
  std::optional<std::string> stopped_;
};

// --- progress ---

// A progress called at most every hundredth of the total (rounded up), with increasing values below the
// total, and with the total itself only by Finish.
class ProgressSteps {
 public:
  ProgressSteps(const Progress& progress, std::uint64_t total)
      : progress_(progress),
        total_(total),
        step_(std::max<std::uint64_t>(1, total / 100 + (total % 100 != 0))),
        next_(step_) {}

  // The next value worth telling; beyond the total when none before it is.
  std::uint64_t Next() const { return next_; }
  void Reached(std::uint64_t done) {
    if (!progress_ || done < next_ || done >= total_) return;
    progress_(done, total_);
    next_ = done + step_;
  }
  void Finish() const {
    if (progress_) progress_(total_, total_);
  }

 private:
  const Progress& progress_;
  std::uint64_t total_;
  std::uint64_t step_;
  std::uint64_t next_;
};

// The bytes of a text as the parser takes them, one at a time, telling the steps where the parse
// has come each time it passes the next mark: one comparison a byte.
class ProgressCursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // The marks of a parse of the text from begin, shared by its cursors.
  struct Marks {
    const char* Begin;
    const char* Next;  // null when no byte is worth telling any more
    ProgressSteps& Steps;
    std::size_t Size;

    void Passed(const char* at) {
      Steps.Reached(static_cast<std::uint64_t>(at - Begin));
      Next = Steps.Next() < Size ? Begin + Steps.Next() : nullptr;
    }
  };

  ProgressCursor(const char* at, Marks* marks) : at_(at), marks_(marks) {}
  reference operator*() const { return *at_; }
  ProgressCursor& operator++() {
    if (++at_ == marks_->Next) marks_->Passed(at_);
    return *this;
  }
  ProgressCursor operator++(int) {
    ProgressCursor before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const ProgressCursor& a, const ProgressCursor& b) { return a.at_ == b.at_; }

 private:
  const char* at_;
  Marks* marks_;
};

std::vector<PendingObject> ReadDocument(std::string_view text, ProgressSteps& steps, bool told) {
  if (const auto at = TooDeepAt(text, kMaxNesting))
    throw EMapFormat("the text " + NestedTooDeep(kMaxNesting) + ", at byte " + std::to_string(*at + 1));
  FeatureStream stream(text);
  try {
    if (told) {
      // Without a progress the parse takes the text as it is, at no cost.
      ProgressCursor::Marks marks{text.data(), nullptr, steps, text.size()};
      if (steps.Next() < text.size()) marks.Next = text.data() + steps.Next();
      Json::sax_parse(ProgressCursor(text.data(), &marks), ProgressCursor(text.data() + text.size(), &marks),
                      &stream);
    } else {
      Json::sax_parse(text.begin(), text.end(), &stream);
    }
  } catch (const Json::parse_error& error) {
    throw EMapFormat("not valid JSON, at byte " + std::to_string(error.byte) + ": " + error.what());
  } catch (const Json::exception& error) {
    throw EMapFormat(std::string("not valid JSON: ") + error.what());
  }
  if (const auto& stopped = stream.Stopped()) throw EMapFormat(*stopped);
  // nlohmann's lexer takes a NUL byte for the end of the text, and ignores what follows it; no
  // JSON text holds one (a string writes it \u0000), and one within the document stops the
  // parse above as the end of the text.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    throw EMapFormat("not valid JSON, at byte " + std::to_string(nul + 1) +
                     ": a NUL byte after the document");
  const Json& document = stream.Document();
  const std::string_view type = TypeOf(document);
  if (type == "Feature") {
    try {
      std::vector<PendingObject> objects;
      objects.push_back(ReadFeature(document, Where{}));
      return objects;
    } catch (const FeatureFault& fault) {
      const auto place = fault.Place.empty() ? std::string() : " at " + fault.Place;
      throw EMapFormat(FeatureName(document, 0) + place + ": " + fault.What);
    }
  }
  if (type != "FeatureCollection") throw EMapFormat("not a GeoJSON FeatureCollection or Feature");
  if (!stream.Streamed()) throw EMapFormat("a FeatureCollection needs \"features\": an array");
  return stream.TakeObjects();
}

// --- adding to the host ---

void Count(MapSize& size, const std::vector<Shape>& shapes) {
  ++size.Objects;
  size.Shapes += shapes.size();
  for (const auto& shape : shapes) size.Points += shape.Points.size();
}

// --- writing geometry ---

Json PositionOf(const TM2Point& point) {
  Json position = Json::array({double{point.X}, double{point.Y}});
  if (const auto z = Altitude(point)) position.push_back(*z);
  return position;
}

Json ContourOf(const Shape& shape) {
  Json positions = Json::array();
  for (const auto& point : shape.Points) positions.push_back(PositionOf(point));
  return positions;
}

// What a shape can be in GeoJSON. Other: only a LineString with "shapeStyle" keeps it.
enum class Role { Point, Line, Area, Hole, Other };

Role RoleOf(const Shape& shape) {
  if (shape.Style == kPointStyle) return shape.Points.size() == 1 ? Role::Point : Role::Other;
  if (shape.Style == kLineStyle) return Role::Line;
  if (shape.Style == kAreaStyle) return Role::Area;
  if (shape.Style == kHoleStyle) return Role::Hole;
  return Role::Other;
}

// Shapes [Begin, End) that one GeoJSON geometry holds.
struct Run {
  Role Kind;
  std::size_t Begin;
  std::size_t End;
};

bool Continues(Role run, Role next) {
  switch (run) {
    case Role::Point:
    case Role::Line:
      return next == run;
    case Role::Area:
      return next == Role::Area || next == Role::Hole;
    default:
      return false;
  }
}

std::vector<Run> RunsOf(const std::vector<Shape>& shapes) {
  std::vector<Role> roles;
  for (const auto& shape : shapes) roles.push_back(RoleOf(shape));
  std::vector<Run> runs;
  for (std::size_t begin = 0; begin < shapes.size();) {
    const Role kind = roles[begin] == Role::Hole ? Role::Other : roles[begin];  // a hole without its area
    std::size_t end = begin + 1;
    while (end < shapes.size() && Continues(kind, roles[end])) ++end;
    runs.push_back({kind, begin, end});
    begin = end;
  }
  return runs;
}

Json Geometry(std::string_view type, Json coordinates) {
  return Json{{"type", type}, {"coordinates", std::move(coordinates)}};
}

Json PolygonsOf(const std::vector<Shape>& shapes, const Run& run) {
  Json polygons = Json::array();
  for (std::size_t s = run.Begin; s < run.End; ++s) {
    if (shapes[s].Style == kAreaStyle) polygons.push_back(Json::array());
    polygons.back().push_back(ContourOf(shapes[s]));
  }
  if (polygons.size() == 1) return Geometry("Polygon", std::move(polygons[0]));
  return Geometry("MultiPolygon", std::move(polygons));
}

Json GeometryOf(const std::vector<Shape>& shapes, const Run& run) {
  const std::size_t count = run.End - run.Begin;
  const Shape& first = shapes[run.Begin];
  Json coordinates = Json::array();
  switch (run.Kind) {
    case Role::Point:
      if (count == 1) return Geometry("Point", PositionOf(first.Points[0]));
      for (std::size_t s = run.Begin; s < run.End; ++s)
        coordinates.push_back(PositionOf(shapes[s].Points[0]));
      return Geometry("MultiPoint", std::move(coordinates));
    case Role::Line:
      if (count == 1) return Geometry("LineString", ContourOf(first));
      for (std::size_t s = run.Begin; s < run.End; ++s) coordinates.push_back(ContourOf(shapes[s]));
      return Geometry("MultiLineString", std::move(coordinates));
    case Role::Area:
      return PolygonsOf(shapes, run);
    default:
      return Json{{"type", "LineString"},
                  {"shapeStyle", platform::Cp1251ToUtf8(first.Style)},
                  {"coordinates", ContourOf(first)}};
  }
}

Json GeometryOf(const std::vector<Shape>& shapes) {
  if (shapes.empty()) return nullptr;
  const auto runs = RunsOf(shapes);
  if (runs.size() == 1 && runs[0].Kind != Role::Other) return GeometryOf(shapes, runs[0]);
  Json members = Json::array();
  for (const auto& run : runs) members.push_back(GeometryOf(shapes, run));
  return Json{{"type", "GeometryCollection"}, {"geometries", std::move(members)}};
}

// --- writing the other members ---

// The kind of every point given; nullopt when they differ or there are none.
std::optional<std::int32_t> SharedKind(const std::vector<TM2Point>& points) {
  if (points.empty()) return std::nullopt;
  const std::int32_t kind = points.front().Kind;
  for (const auto& point : points)
    if (point.Kind != kind) return std::nullopt;
  return kind;
}

// "pointKinds" in its shortest exact form; nullopt when every point is of kind 1.
std::optional<Json> PointKindsOf(const std::vector<Shape>& shapes) {
  std::optional<std::int32_t> whole;
  bool uniform = true;
  bool allVertex1 = true;
  for (const auto& shape : shapes) {
    if (shape.Points.empty()) continue;
    const auto kind = SharedKind(shape.Points);
    if (!kind || *kind != kPointVertex1) allVertex1 = false;
    if (!kind || (whole && *whole != *kind)) uniform = false;
    if (!whole) whole = kind;
  }
  if (allVertex1) return std::nullopt;
  if (uniform) return Json(*whole);
  Json entries = Json::array();
  for (const auto& shape : shapes) {
    if (shape.Points.empty()) {
      entries.push_back(kPointVertex1);
    } else if (const auto kind = SharedKind(shape.Points)) {
      entries.push_back(*kind);
    } else {
      Json kinds = Json::array();
      for (const auto& point : shape.Points) kinds.push_back(point.Kind);
      entries.push_back(std::move(kinds));
    }
  }
  return entries;
}

// An attribute value as JSON: the value its text holds, or a string of that text.
Json ValueOf(const std::string& name, const std::string& text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return Json(text);
  if (TooDeepAt(text, kMaxValueNesting))
    throw EMapFormat("the attribute \"" + name + "\" " + NestedTooDeep(kMaxValueNesting));
  return value;
}

struct WrittenData {
  Json InputId;
  Json Properties;
};

WrittenData DataOf(const Attributes& data) {
  WrittenData written{nullptr, Json::object()};
  bool hasInputId = false;
  for (const auto& [name, value] : data) {
    const bool isInputId = name == kInputIdAttribute;
    if (isInputId ? hasInputId : written.Properties.contains(name))
      throw EMapFormat("two attributes are named \"" + name + "\"");
    if (isInputId) {
      written.InputId = ValueOf(name, value);
      hasInputId = true;
    } else {
      written.Properties[name] = ValueOf(name, value);
    }
  }
  return written;
}

// Refuses what JSON has no number for, naming the shape and point.
void CheckNumbers(const std::vector<Shape>& shapes) {
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    for (std::size_t p = 0; p < shapes[s].Points.size(); ++p) {
      const TM2Point& point = shapes[s].Points[p];
      const auto z = Altitude(point);
      const char* fault = !std::isfinite(point.X) || !std::isfinite(point.Y)
                              ? "a coordinate is not a finite number"
                          : z && !std::isfinite(*z) ? "its Extra bytes hold no altitude (not a finite number)"
                                                    : nullptr;
      if (fault)
        throw EMapFormat("shape " + std::to_string(s + 1) + ", point " + std::to_string(p + 1) + ": " +
                         fault);
    }
  }
}

Json FeatureOf(const refhost::MapObject& object) {
  CheckNumbers(object.Shapes);
  auto [inputId, properties] = DataOf(object.Data);
  Json feature{{"type", "Feature"},
               {"id", object.ID},
               {"inputId", std::move(inputId)},
               {"layer", platform::Cp1251ToUtf8(object.Layer)}};
  if (auto kinds = PointKindsOf(object.Shapes)) feature["pointKinds"] = std::move(*kinds);
  feature["geometry"] = GeometryOf(object.Shapes);
  feature["properties"] = std::move(properties);
  return feature;
}

std::string FeatureText(const refhost::MapObject& object) {
  const std::string name = "object \"" + object.ID + "\": ";
  try {
    return FeatureOf(object).dump();
  } catch (const EMapFormat& error) {
    throw EMapFormat(name + error.what());
  } catch (const Json::exception& error) {
    throw EMapFormat(name + "a text is not UTF-8: " + error.what());
  }
}

}  // namespace

std::optional<double> Altitude(const TM2Point& point) {
  const std::uint64_t bits = ExtraBits(point);
  if (bits == kNoAltitude) return std::nullopt;
  return std::bit_cast<double>(bits);
}

MapSize ReadGeoJson(std::string_view text, refhost::Host& host, const Progress& progress) {
  ProgressSteps steps(progress, text.size());
  auto objects = ReadDocument(text, steps, static_cast<bool>(progress));
  MapSize added;
  for (auto& object : objects) {
    if (!host.HasLayer(object.Layer)) host.AddLayer(object.Layer);
    Count(added, object.Shapes);
    host.AddObject(object.Layer, std::move(object.Shapes), std::move(object.Data));
  }
  steps.Finish();
  return added;
}

void WriteGeoJson(const refhost::Host& host, std::ostream& out, const Progress& progress) {
  const auto ids = host.ObjectIDs();
  ProgressSteps steps(progress, ids.size());
  out << R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    steps.Reached(i);
    out << (i == 0 ? "\n" : ",\n") << FeatureText(host.Object(ids[i]));
  }
  out << (ids.empty() ? "]}\n" : "\n]}\n");
  steps.Finish();
}

std::string WriteGeoJson(const refhost::Host& host) {
  std::ostringstream text;
  WriteGeoJson(host, text);
  return std::move(text).str();
}

MapSize SizeOf(const refhost::Host& host) {
  MapSize size;
  for (const auto& id : host.ObjectIDs()) Count(size, host.Object(id).Shapes);
  return size;
}

std::optional<std::string> PropertyText(const Attributes& data, std::string_view name) {
  const auto found =
      std::find_if(data.begin(), data.end(), [&](const auto& pair) { return pair.first == name; });
  if (found == data.end()) return std::nullopt;
  const Json value = Json::parse(found->second, nullptr, false);
  return value.is_string() ? value.get<std::string>() : found->second;
}

}  // namespace refmap
