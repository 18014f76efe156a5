// The map window's command IDs for its layers: the window "Слои", "Сведения", and the items
// of "Слой для новых объектов" (one per layer, 256 at most). Below the program's layer items
// (0x800) and the add-on's commands (0x1000).
#pragma once

#include <windows.h>

#include <cstddef>

namespace demo {

inline constexpr UINT kLayersWindow = 0x600;
inline constexpr UINT kIdentifyWindow = 0x601;
inline constexpr UINT kNewLayerItemBase = 0x700;
inline constexpr std::size_t kNewLayerItems = 0x100;

}  // namespace demo
