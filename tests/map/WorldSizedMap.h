// A generated map the size of a world map of countries: 220 features of 182 points each,
// coordinates of 6 decimals as real maps have them, every fourth feature with heights.
#pragma once

#include <random>
#include <string>

namespace refmap {

inline std::string WorldSizedMap() {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<long long> micro(-180'000'000, 180'000'000);
  std::string text = R"({"type":"FeatureCollection","features":[)";
  for (int f = 0; f < 220; ++f) {
    text += f ? "," : "";
    text += R"({"type":"Feature","properties":{"name":"Страна )";
    text += std::to_string(f);
    text += R"("},"geometry":{"type":"Polygon","coordinates":[[)";
    for (int p = 0; p < 182; ++p) {
      text += p ? ",[" : "[";
      text += std::to_string(micro(random) / 1e6);
      text += ",";
      text += std::to_string(micro(random) / 2e6);
      if (f % 4 == 0) text += "," + std::to_string(p);
      text += "]";
    }
    text += "]]}}";
  }
  return text + "]}";
}

}  // namespace refmap
