// Maps between GeoJSON texts and the reference host: a file read into the host's map, the
// host's map written out as a file, so that tests and the demo can start from and show a
// real map.
//
// How GeoJSON meets the host's map:
// - One feature is one object, in file order. Its geometry becomes shapes, one per ring,
//   line or point, in coordinate order, and each shape's style says what it was: "area"
//   for a polygon's outer ring, "hole" for the rings after it, "line", and "point" (one
//   point per shape). A GeometryCollection gives the shapes of its members in order.
//   Positions are kept exactly as given, a ring's repeated closing position too.
//   "geometry": null is an object without shapes.
// - A position's x and y are the point's X and Y; its z goes into the point's 8 Extra bytes
//   as a double. A position without z gets the Extra bytes of kNoAltitude, so that z is
//   written back exactly where it was read (a z of 0 included). A point made elsewhere with
//   Extra all zero is therefore written with z = 0.
// - Points are of kind 1 unless the feature has the member "pointKinds": one integer for all
//   its points, or an array with one entry per shape, each an integer for the whole shape or
//   an array with one integer per point. Writing emits it only where some point is not of
//   kind 1, in the shortest of these forms.
// - The member "layer" (1 to 15 characters) names the object's layer, added to the host
//   when first met; without it the object goes to refhost::kDefaultLayer. Writing emits it
//   on every feature. Layers and styles are IDs of the host, and so held in Windows-1251 as
//   every text of the host: a character that Windows-1251 lacks cannot be read.
// - Each member of "properties", in file order, becomes an attribute holding the compact
//   JSON text of its value: the string "Участок 1" is stored as "\"Участок 1\"" with its
//   quotes, the number 12.5 as "12.5", so that every value keeps its type. Writing parses
//   the text back; a value that is no JSON text (data from elsewhere) is written as a JSON
//   string of its bytes. Attribute names and values are UTF-8 both ways, kept byte for byte.
// - The feature's input id: the host gives objects its own IDs, so the input's "id" (a
//   string or a number) is kept as the attribute "@id", placed first, holding its JSON text.
//   Writing emits the host's ID as "id", and "@id" as the member "inputId" (null when there
//   is none). On reading, "inputId", where the feature has that member, is the input id and
//   "id" is then ignored, so that a written file reads back to the same objects. The
//   property name "@id" is therefore not accepted in "properties".
// - Shapes that no GeoJSON geometry describes (a style other than the four above, a "hole"
//   without its "area", a "point" shape without exactly one point) are written as
//   LineString members of a GeometryCollection with the member "shapeStyle" holding the
//   style; reading gives a LineString with "shapeStyle" that style.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "refhost/RefHost.h"

namespace refmap {

class EMapFormat : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

struct MapSize {
  std::size_t Objects = 0;
  std::size_t Shapes = 0;
  std::size_t Points = 0;
  friend bool operator==(const MapSize&, const MapSize&) = default;
};

// The styles of shapes read from GeoJSON.
inline constexpr std::string_view kAreaStyle = "area";
inline constexpr std::string_view kHoleStyle = "hole";
inline constexpr std::string_view kLineStyle = "line";
inline constexpr std::string_view kPointStyle = "point";

// The Extra bytes of a point without altitude, as a little-endian 64-bit value: a quiet NaN
// with a payload of its own, which no finite z can equal.
inline constexpr std::uint64_t kNoAltitude = 0x7FF8'0000'4E4F'5A00;

// Told how far a long read or write has come: `done` of `total` (bytes of the text read, objects
// of the map written). It is called with increasing values, about every hundredth of the total
// and no more often, and last with `done` equal to `total` once the read or write is complete;
// not at the end of one that fails. What it throws ends the read or write as a fault would.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The point's z: its Extra bytes as a double; nullopt when they hold kNoAltitude.
std::optional<double> Altitude(const TM2Point& point);

// Adds every feature of a GeoJSON text (a FeatureCollection, or a single Feature) to the
// host's map, one object per feature, in file order, and returns what was added. The whole
// text is checked before anything is added: on an EMapFormat, which names the feature and
// the place in it, the map is as it was. The text must be UTF-8 without a NUL byte, and no
// object in it may name a member twice: each is refused where it is found, with the feature
// (or "the document") and member, and for bytes that are no UTF-8 their offset and value. A
// property value may nest at most 500 arrays and objects, the whole text at most 504 (the
// levels around a property in a FeatureCollection): writing JSON is recursive, and deeper
// values could use up the stack.
// The progress, if given, counts the bytes of the text parsed.
MapSize ReadGeoJson(std::string_view text, refhost::Host& host, const Progress& progress = {});

// Every object of the host's map, in creation order, as a GeoJSON FeatureCollection: UTF-8,
// one feature per line, the same text for the same map. Throws EMapFormat, naming the object,
// for what GeoJSON cannot hold: attribute texts that are not UTF-8, two attributes of one
// name, a coordinate or Extra value that is not a finite number; and for an attribute whose
// JSON text nests more than 500 arrays and objects, which ReadGeoJson would not take.
std::string WriteGeoJson(const refhost::Host& host);
// The same text written to a stream feature by feature, so that a large map is never held as
// one text; what was written before an EMapFormat stays written. The progress, if given, counts
// the objects written; the text is the same with it as without.
void WriteGeoJson(const refhost::Host& host, std::ostream& out, const Progress& progress = {});

// The size of the whole map as it is now.
MapSize SizeOf(const refhost::Host& host);

// A property of an object's attribute data as text for people: a JSON string's own text,
// any other value its JSON text, a value that is no JSON text as it is; nullopt when the
// name is absent.
std::optional<std::string> PropertyText(const refhost::Attributes& data, std::string_view name);

}  // namespace refmap
