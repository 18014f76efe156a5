// The fuzz targets: each feeds one input to a parser of the add-on or of the reference host
// program and checks what comes out. The libFuzzer programs call them (scripts/fuzz.sh), and
// the test program fuzz_tests replays every saved input of tests/fuzz/corpus through them in
// both builds.
//
// A target returns normally when the parser did what it promises: gave a right result, or
// refused the input with the error it is documented to raise. Anything else is a finding,
// thrown as FuzzFinding: a wrong result, a refusal with the wrong message or of a valid input,
// an input accepted that must be refused, an exception of another type. Crashes and sanitizer
// reports are findings of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace m2fuzz {

class FuzzFinding : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// StrToFloat with the separator pinned to '.', then to ','; the value checked against the C
// library's strtod, the message against the text.
void FuzzStrToFloat(const std::uint8_t* data, std::size_t size);

// StrToInt, its result and message checked.
void FuzzStrToInt(const std::uint8_t* data, std::size_t size);

// TfRotater::ParseAngle: the three numbers it reads, the group its error names, its value.
void FuzzParseAngle(const std::uint8_t* data, std::size_t size);

// ReadGeoJson into a new reference host; a map read is written back and read again, which
// must give the same map byte for byte and the same text.
void FuzzGeoJson(const std::uint8_t* data, std::size_t size);

// ParseScript: each step's line, read alone, must give the same step.
void FuzzScript(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
  std::string_view Name;  // the folder of its corpus, and its libFuzzer program fuzz_<Name>
  void (*Run)(const std::uint8_t* data, std::size_t size);
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"str_to_float", FuzzStrToFloat}, {"str_to_int", FuzzStrToInt}, {"parse_angle", FuzzParseAngle},
    {"geojson", FuzzGeoJson},         {"script", FuzzScript},
};

}  // namespace m2fuzz
