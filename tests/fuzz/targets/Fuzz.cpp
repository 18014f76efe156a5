#include "tests/fuzz/targets/Fuzz.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "demo/Script.h"
#include "demo/map/GeoJson.h"
#include "ops/rotater.h"
#include "platform/NumberText.h"
#include "platform/exceptions.h"
#include "refhost/RefHost.h"

namespace m2fuzz {

namespace {

// With a size of zero the pointer is not used at all, so an empty input may come with a null one.
std::string_view TextOf(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

// A text as a finding shows it: printable ASCII as it is, every other byte as \xNN, cut short.
std::string Shown(std::string_view text) {
  // Counts bytes of the input, not characters of the output: 300 unprintable bytes are shown as
  // 1200 characters.
  constexpr std::size_t kShown = 300;
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The backslash and the quote are escaped too, so the shown text has one reading only: a typed
    // \x41 appears as \x5Cx41, and a bare quote is the end.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
      shown += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  // The dots stand outside the closing quote, which tells a cut text from one that ends in dots
  // itself.
  shown += text.size() > kShown ? "\"..." : "\"";
  return shown;
}

// A number to seventeen significant digits: enough to tell any two doubles apart.
std::string SeventeenDigits(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Callers rely on this not returning: several read *expected, or go on with a parsed result, right
// after the check that reports it missing.
[[noreturn]] void Finding(const std::string& what) { throw FuzzFinding(what); }

// Runs the body; an exception that escapes it, other than a finding, is a finding of its own.
template <class Body>
void Checked(std::string_view what, Body body) {
  try {
    body();
  } catch (const FuzzFinding&) {
    // Has to come before the handlers below, since the last one would take a finding for a foreign
    // exception and lose its message.
    throw;
  } catch (const std::exception& e) {
    Finding(std::string(what) + " threw " + typeid(e).name() + ": " + e.what());
  } catch (...) {
    Finding(std::string(what) + " threw an exception that is no std::exception");
  }
}

// An error's message as every reader of what() gets it: a C string ends at its first NUL, and
// a text typed into a window never holds one.
std::string AsCString(const std::string& text) { return text.substr(0, text.find('\0')); }

// Compares characters directly because std::isdigit depends on the locale and is undefined for the
// negative values a char above 0x7F can have.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// --- text ---

// Where a text first stops being UTF-8 (RFC 3629), worked out from the definition rather than
// from the ranges of each byte that the readers use: the length from the lead byte's high bits,
// continuation bytes of the form 10xxxxxx, and the code point in the range of its length, no
// surrogate, at most U+10FFFF.
std::optional<std::size_t> FirstNotUtf8(std::string_view text) {
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x06 ? 2
                               : (lead >> 4) == 0x0E ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || length > text.size() - i) return i;
    std::uint32_t cp = length == 1 ? lead : lead & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < kLeast[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return i;
    i += length;
  }
  return std::nullopt;
}

constexpr std::string_view kNotUtf8 = "not valid UTF-8 at byte ";

// The byte, from 1, that a reader's error "not valid UTF-8 at byte N<after> (the byte C1)"
// names, the text given from its start; nullopt for any other.
std::optional<std::size_t> NotUtf8ByteNamed(std::string_view what, std::string_view after) {
  if (!what.starts_with(kNotUtf8)) return std::nullopt;
  what.remove_prefix(kNotUtf8.size());
  std::size_t byte = 0;
  const auto [end, error] = std::from_chars(what.data(), what.data() + what.size(), byte);
  what.remove_prefix(static_cast<std::size_t>(end - what.data()));
  if (error != std::errc() || !what.starts_with(after)) return std::nullopt;
  what.remove_prefix(after.size());
  if (!what.starts_with(" (the byte") || !what.ends_with(')')) return std::nullopt;
  return byte;
}

// The name of the first member that an object of the JSON text has twice, in text order,
// through nlohmann's DOM parser with a callback at each key (not its SAX interface, which the
// reader uses); nullopt when there is none up to the end or to where the text is no JSON.
std::optional<std::string> FirstNamedTwice(std::string_view text) {
  using Json = nlohmann::json;
  std::vector<std::set<std::string>> names;  // of the open objects
  std::optional<std::string> twice;
  const Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      names.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      names.pop_back();
    } else if (event == Json::parse_event_t::key && !twice && !names.empty()) {
      const auto& name = parsed.get_ref<const std::string&>();
      if (!names.back().insert(name).second) twice = name;
    }
    return true;
  };
  [[maybe_unused]] const Json tree = Json::parse(text.begin(), text.end(), callback, false);
  return twice;
}

// --- the number conversions ---

// StrToFloat's grammar and value, through the C library: after the blanks at both ends only
// digits, signs, exponent letters and the separator may remain, and strtod, which rounds
// correctly, must read all of it to a finite value (strtod spells no infinity, NaN or hex
// number with these characters).
std::optional<double> ReferenceFloat(std::string_view text, char separator) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string canonical;
  for (const char c : text) {
    // Only the separator in force becomes the point that strtod reads in the C locale. With ','
    // the text "1,5" turns into "1.5", while "1.5" itself is refused, its point being no allowed
    // character.
    if (c == separator)
      canonical += '.';
    else if (IsDigit(c) || c == '+' || c == '-' || c == 'e' || c == 'E')
      canonical += c;
    else
      return std::nullopt;
  }
  // Without this, a text of blanks only would pass as 0: strtod reads nothing, and its end pointer
  // then equals the end of the empty string.
  if (canonical.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(canonical.c_str(), &end);
  // The end pointer refuses leftovers such as "1e" or "1-2", the infinity an overflow such as
  // "1e999". A number too small for a double is not refused.
  if (end != canonical.c_str() + canonical.size() || std::isinf(value)) return std::nullopt;
  return value;
}

// StrToInt's grammar and value: an optional '-' and digits only, in the range of int32.
std::optional<std::int32_t> ReferenceInt(std::string_view text) {
  // A lone "-" leaves no digits and is refused, and so is "+5", as '+' is not a digit.
  const std::string_view digits = text.substr(!text.empty() && text.front() == '-' ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits)
    if (!IsDigit(c)) return std::nullopt;
  // strtoll sets errno on failure but does not clear it on success, so a stale ERANGE would refuse
  // a good number. ERANGE covers what overflows long long, the comparisons the rest: -2147483648
  // is accepted, 2147483648 is not.
  errno = 0;
  const long long value = std::strtoll(std::string(text).c_str(), nullptr, 10);
  if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Cut at the first NUL like the message it is compared with: for a text of '1', NUL, 'x' both
// sides must be just '1 with its opening quote.
std::string Message(std::string_view text, std::string_view what) {
  return AsCString("'" + std::string(text) + "' is not a valid " + std::string(what) + " value");
}

// The conversion's outcome: its value, or the message of its EConvertError.
template <class Value, class Conversion>
std::variant<Value, std::string> Outcome(Conversion convert) {
  // Only EConvertError counts as a refusal; any other exception goes on to Checked and becomes a
  // finding.
  try {
    return convert();
  } catch (const platform::EConvertError& e) {
    return e.Message();
  }
}

// Unlike ==, this tells -0.0 from 0.0, so a lost sign of zero is noticed.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckFloat(std::string_view text, char separator) {
  const std::string where = Shown(text) + " with the separator '" + separator + "'";
  platform::SetDecimalSeparator(separator);
  const std::optional<double> expected = ReferenceFloat(text, separator);
  const auto outcome = Outcome<double>([&] { return platform::StrToFloat(text); });
  if (const auto* message = std::get_if<std::string>(&outcome)) {
    if (expected) Finding(where + " refused, which strtod reads as " + SeventeenDigits(*expected));
    if (AsCString(*message) != Message(text, "floating point"))
      Finding(where + ": the message " + Shown(*message));
    return;
  }
  const double value = std::get<double>(outcome);
  if (!expected) Finding(where + " read as " + SeventeenDigits(value) + ", outside the grammar");
  if (!SameBits(value, *expected))
    Finding(where + " read as " + SeventeenDigits(value) + ", strtod reads " + SeventeenDigits(*expected));
}

// The separator pinned for one input, and the user's locale's again after it.
class PinnedSeparator {
 public:
  // Construction changes nothing; the separator is set by separate calls, and the destructor
  // undoes them also when a finding unwinds the stack.
  PinnedSeparator() = default;
  ~PinnedSeparator() { platform::ResetDecimalSeparator(); }
  // A copy would reset the separator at its own end, while the original is still in use.
  PinnedSeparator(const PinnedSeparator&) = delete;
  PinnedSeparator& operator=(const PinnedSeparator&) = delete;
};

// --- the angle ---

// The angle's three groups, each the longest run of '-' and digits after the separators
// before it; a group that is not there is empty.
std::vector<std::string_view> AngleGroups(std::string_view text) {
  const auto isNumberCharacter = [](char c) { return c == '-' || IsDigit(c); };
  std::vector<std::string_view> groups;
  std::size_t at = 0;
  // Always yields three groups and ignores what follows the third. "10 20" gives "10", "20" and an
  // empty one; "1-2" stays one group, which ReferenceInt then refuses.
  while (groups.size() < 3) {
    while (at < text.size() && !isNumberCharacter(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && isNumberCharacter(text[end])) ++end;
    // At the end of the text at equals its size, which substr still accepts and answers with an
    // empty view.
    groups.push_back(text.substr(at, end - at));
    at = end;
  }
  return groups;
}

// --- the map ---

std::string Describe(const TM2Point& point) {
  unsigned char extra[8];
  std::memcpy(extra, point.Extra, sizeof extra);
  char text[120];
  std::snprintf(text, sizeof text, "(%s, %s, kind %d, extra %02X%02X%02X%02X%02X%02X%02X%02X)",
                SeventeenDigits(point.X).c_str(), SeventeenDigits(point.Y).c_str(),
                static_cast<int>(point.Kind), extra[0], extra[1], extra[2], extra[3], extra[4], extra[5],
                extra[6], extra[7]);
  return text;
}

// The first difference between two maps, byte for byte; empty when there is none.
std::string Difference(const refhost::Host& a, const refhost::Host& b) {
  const auto ids = a.ObjectIDs();
  // Compares the order too. Once the lists are equal, every ID taken from a can be looked up in b.
  if (ids != b.ObjectIDs()) return "other object IDs";
  for (const auto& id : ids) {
    const refhost::MapObject x = a.Object(id);
    const refhost::MapObject y = b.Object(id);
    const std::string object = "object " + id + ": ";
    if (x.Layer != y.Layer) return object + "layer " + Shown(x.Layer) + ", then " + Shown(y.Layer);
    if (x.Data != y.Data) return object + "other attribute data";
    if (x.Shapes.size() != y.Shapes.size())
      return object + std::to_string(x.Shapes.size()) + " shapes, then " + std::to_string(y.Shapes.size());
    for (std::size_t s = 0; s < x.Shapes.size(); ++s) {
      const auto& p = x.Shapes[s].Points;
      const auto& q = y.Shapes[s].Points;
      const std::string shape = object + "shape " + std::to_string(s + 1) + ": ";
      if (x.Shapes[s].Style != y.Shapes[s].Style)
        return shape + "style " + Shown(x.Shapes[s].Style) + ", then " + Shown(y.Shapes[s].Style);
      if (p.size() != q.size())
        return shape + std::to_string(p.size()) + " points, then " + std::to_string(q.size());
      // The sizes are equal by now, so q[i] exists. A byte comparison also catches -0.0 against
      // 0.0, which the printed numbers show by the sign.
      for (std::size_t i = 0; i < p.size(); ++i)
        if (std::memcmp(&p[i], &q[i], sizeof p[i]) != 0)
          return shape + "point " + std::to_string(i + 1) + " " + Describe(p[i]) + ", then " + Describe(q[i]);
    }
  }
  return {};
}

// A refused map: an error that names bytes that are no UTF-8 names the first of them, and one
// that names a member twice names the first that is.
void CheckMapRefusal(std::string_view text, std::optional<std::size_t> malformed,
                     const std::string& message) {
  // The errors quote names and texts of the map, and what() ends at a NUL that one of them
  // holds: the end of an error is the reader's own only where no string of the text holds one.
  if (text.find("\\u0000") != std::string_view::npos) return;
  const std::size_t notUtf8 = message.rfind(kNotUtf8);
  if (const auto byte = notUtf8 == std::string::npos
                            ? std::nullopt
                            : NotUtf8ByteNamed(std::string_view(message).substr(notUtf8), "")) {
    if (!malformed || *malformed != *byte - 1)
      Finding(Shown(message) + ", but the first byte that is no UTF-8 is " +
              (malformed ? std::to_string(*malformed + 1) : "none"));
  }
  if (message.ends_with("\" appears twice")) {
    const auto twice = FirstNamedTwice(text);
    if (!twice || !message.ends_with(": the member \"" + *twice + "\" appears twice"))
      Finding(Shown(message) + ", but the first member named twice is " + (twice ? Shown(*twice) : "none"));
  }
}

// --- the script ---

std::string Describe(const demo::Step& step) {
  struct Visitor {
    std::string operator()(const demo::SetNewObjectsLayer& a) const {
      return "new-objects-layer " + Shown(a.Layer);
    }
    std::string operator()(const demo::Select& a) const {
      std::string text = "select";
      if (a.All) text += " all";
      text += " layer " + Shown(a.Layer);
      for (const auto& [name, value] : a.PropertyTexts) text += " " + Shown(name) + "=" + Shown(value);
      return text;
    }
    std::string operator()(const demo::RunOperation& a) const {
      std::string text = "operation " + std::to_string(static_cast<int>(a.What)) + " " + Shown(a.X) + " " +
                         Shown(a.Y) + " angle " + Shown(a.Angle);
      if (a.Copies) text += " copies " + std::to_string(*a.Copies);
      if (a.Semantics) text += " semantics";
      if (a.ExpectedError) text += " expect-error " + Shown(*a.ExpectedError);
      text += " via " + std::to_string(static_cast<int>(a.Via.How)) + " " + SeventeenDigits(a.Via.X) + " " +
              SeventeenDigits(a.Via.Y);
      return text;
    }
    std::string operator()(const demo::Click& a) const {
      return "click " + SeventeenDigits(a.X) + " " + SeventeenDigits(a.Y);
    }
    std::string operator()(const demo::SetView& a) const {
      return "view " + SeventeenDigits(a.MinX) + " " + SeventeenDigits(a.MinY) + " " +
             SeventeenDigits(a.MaxX) + " " + SeventeenDigits(a.MaxY);
    }
  };
  return std::visit(Visitor{}, step.Action);
}

// The numbers of a step: finite, and those that the user types readable by the windows.
void CheckNumbers(const demo::Step& step, const std::string& where) {
  const auto finite = [&](double value) {
    if (!std::isfinite(value)) Finding(where + ": the number " + SeventeenDigits(value));
  };
  if (const auto* click = std::get_if<demo::Click>(&step.Action)) {
    finite(click->X);
    finite(click->Y);
  }
  if (const auto* run = std::get_if<demo::RunOperation>(&step.Action)) {
    finite(run->Via.X);
    finite(run->Via.Y);
    PinnedSeparator pinned;
    platform::SetDecimalSeparator('.');
    for (const std::string* typed : {&run->X, &run->Y}) {
      try {
        platform::StrToFloat(*typed);
      } catch (const platform::EConvertError&) {
        Finding(where + ": the window refuses the typed number " + Shown(*typed));
      }
    }
  }
}

// The script's lines as the parser counts them: after the byte-order mark that it strips.
std::string_view ScriptLines(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

// Where the line with that number begins in the lines, counted from 1.
std::size_t LineStart(std::string_view lines, int number) {
  std::size_t start = 0;
  for (int line = 1; line < number && start < lines.size(); ++line) {
    const std::size_t end = lines.find('\n', start);
    start = end == std::string_view::npos ? lines.size() : end + 1;
  }
  return start;
}

std::string_view LineOf(std::string_view lines, int number) {
  const std::string_view line = lines.substr(LineStart(lines, number));
  return line.substr(0, line.find('\n'));
}

// A refused script: the line it names must hold the first byte that is no UTF-8 where the
// error says so, and none before its end where the error is another.
void CheckScriptRefusal(std::string_view lines, const std::string& message) {
  int line = 0;
  const char* digits = message.c_str() + 12;
  const auto [end, error] = std::from_chars(digits, message.c_str() + message.size(), line);
  if (error != std::errc() || line < 1 || !std::string_view(end).starts_with(": "))
    Finding("the error names no line: " + Shown(message));
  const std::size_t start = LineStart(lines, line);
  const std::size_t lineEnd = start + LineOf(lines, line).size();
  const std::optional<std::size_t> malformed = FirstNotUtf8(lines);
  // The error's own words follow "script line N: "; the texts of the script it quotes come later.
  if (const auto byte = NotUtf8ByteNamed(end + 2, " of the line")) {
    if (!malformed || *malformed != start + *byte - 1)
      Finding(Shown(message) + ", but the first byte that is no UTF-8 is " +
              (malformed ? "at " + std::to_string(*malformed + 1) + " of the script" : "none"));
  } else if (malformed && *malformed < lineEnd) {
    Finding(Shown(message) + ", but byte " + std::to_string(*malformed + 1) + " of the script is no UTF-8");
  }
}

}  // namespace

// Reads the same input under both separators, since a text such as "1,5" is a number under one and
// must be refused under the other.
void FuzzStrToFloat(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  PinnedSeparator pinned;
  Checked("StrToFloat", [&] {
    CheckFloat(text, '.');
    CheckFloat(text, ',');
  });
}

// Passes when StrToInt and ReferenceInt agree: both give the same value, or both refuse and the
// message names the text.
void FuzzStrToInt(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  Checked("StrToInt", [&] {
    const std::optional<std::int32_t> expected = ReferenceInt(text);
    const auto outcome = Outcome<std::int32_t>([&] { return platform::StrToInt(text); });
    if (const auto* message = std::get_if<std::string>(&outcome)) {
      if (expected) Finding(Shown(text) + " refused, which is " + std::to_string(*expected));
      if (AsCString(*message) != Message(text, "integer"))
        Finding(Shown(text) + ": the message " + Shown(*message));
      return;
    }
    const std::int32_t value = std::get<std::int32_t>(outcome);
    if (!expected) Finding(Shown(text) + " read as " + std::to_string(value) + ", outside the grammar");
    if (value != *expected) Finding(Shown(text) + " read as " + std::to_string(value));
  });
}

void FuzzParseAngle(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  Checked("ParseAngle", [&] {
    std::int64_t parts[3] = {};
    std::optional<std::string_view> faulty;
    const auto groups = AngleGroups(text);
    for (std::size_t i = 0; i < 3 && !faulty; ++i) {
      if (const auto value = ReferenceInt(groups[i]))
        parts[i] = *value;
      else
        faulty = groups[i];
    }
    const auto outcome = Outcome<double>([&] { return TfRotater::ParseAngle(text); });
    if (const auto* message = std::get_if<std::string>(&outcome)) {
      if (!faulty) Finding(Shown(text) + " refused with " + Shown(*message));
      if (*message != Message(*faulty, "integer")) Finding(Shown(text) + ": the message " + Shown(*message));
      return;
    }
    const double radians = std::get<double>(outcome);
    if (faulty)
      Finding(Shown(text) + " read as " + SeventeenDigits(radians) + " though " + Shown(*faulty) +
              " is no number");
    // Exactly, in seconds of arc; the reading may differ by the rounding of each of its terms.
    const std::int64_t seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
    const double expected = static_cast<double>(seconds) / 3600 * kRadiansPerDegree;
    const double magnitude =
        (std::abs(static_cast<double>(parts[0])) + std::abs(parts[1] / 60.0) + std::abs(parts[2] / 3600.0)) *
        kRadiansPerDegree;
    if (!std::isfinite(radians) ||
        std::abs(radians - expected) > 8 * std::numeric_limits<double>::epsilon() * magnitude)
      Finding(Shown(text) + " read as " + SeventeenDigits(radians) + " radians, not " +
              SeventeenDigits(expected));
  });
}

void FuzzGeoJson(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  Checked("the GeoJSON reader", [&] {
    refhost::Host first;
    refmap::MapSize added;
    const std::optional<std::size_t> malformed = FirstNotUtf8(text);
    try {
      added = refmap::ReadGeoJson(text, first);
    } catch (const refmap::EMapFormat& e) {
      if (!first.ObjectIDs().empty()) Finding("refused, but objects were added");
      CheckMapRefusal(text, malformed, e.what());
      return;
    }
    if (malformed) Finding("accepted, but byte " + std::to_string(*malformed + 1) + " is no UTF-8");
    if (const auto twice = FirstNamedTwice(text)) Finding("accepted, but \"" + *twice + "\" is named twice");
    if (added != refmap::SizeOf(first)) Finding("the size returned is not the map's");

    std::string written;
    try {
      written = refmap::WriteGeoJson(first);
    } catch (const refmap::EMapFormat& e) {
      Finding(std::string("the map read cannot be written: ") + e.what());
    }
    refhost::Host second;
    try {
      if (refmap::ReadGeoJson(written, second) != added)
        Finding("the written map reads back to another size");
    } catch (const refmap::EMapFormat& e) {
      Finding(std::string("the written map cannot be read: ") + e.what() + "\n" + written);
    }
    if (const std::string difference = Difference(first, second); !difference.empty())
      Finding("the written map reads back to another map: " + difference + "\n" + written);
    if (refmap::WriteGeoJson(second) != written) Finding("the map read back is written as another text");
  });
}

void FuzzScript(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = TextOf(data, size);
  const std::string_view lines = ScriptLines(text);
  Checked("the script parser", [&] {
    std::vector<demo::Step> steps;
    try {
      steps = demo::ParseScript(text);
    } catch (const demo::EScriptError& e) {
      if (std::strncmp(e.what(), "script line ", 12) != 0)
        Finding("the error names no line: " + Shown(e.what()));
      CheckScriptRefusal(lines, e.what());
      return;
    }
    if (const auto malformed = FirstNotUtf8(lines))
      Finding("accepted, but byte " + std::to_string(*malformed + 1) + " of the script is no UTF-8");
    int previous = 0;
    for (const demo::Step& step : steps) {
      const std::string where = "line " + std::to_string(step.Line);
      if (step.Line <= previous) Finding(where + " after line " + std::to_string(previous));
      previous = step.Line;
      const std::string_view line = LineOf(lines, step.Line);
      if (line.substr(0, step.Text.size()) != step.Text || step.Text.empty() ||
          line.substr(step.Text.size()).find_first_not_of(" \t\r") != std::string_view::npos)
        Finding(where + ": the text " + Shown(step.Text) + " of the line " + Shown(line));
      CheckNumbers(step, where);
      std::vector<demo::Step> alone;
      try {
        alone = demo::ParseScript(step.Text);
      } catch (const demo::EScriptError& e) {
        Finding(where + ": its text alone is refused: " + e.what());
      }
      if (alone.size() != 1 || Describe(alone[0]) != Describe(step))
        Finding(where + ": its text alone is another step: " + Describe(step));
    }
  });
}

}  // namespace m2fuzz
