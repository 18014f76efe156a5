// The map window's map files read and written with their progress shown: an open or a save
// that has taken more than a second (ProgressPace) shows a small window over the owner,
// "Открытие карты..." or "Сохранение карты...", with a progress bar and the percentage. While it
// is shown the owner is disabled, so that no other command starts, and only paint messages are
// handled, so that the windows repaint; after it the owner is enabled and its focus restored.
// Faults are those of ReadWholeFile, ReadGeoJson, WriteReplacing and WriteGeoJson, thrown once
// the progress is gone.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>

#include "demo/interactive/ProgressPace.h"
#include "demo/map/GeoJson.h"
#include "refhost/RefHost.h"

namespace demo {

// Adds the map of the GeoJSON file to the host, as ReadGeoJson does. The owner may be null: the
// progress is then shown in the middle of the screen.
refmap::MapSize ReadMapWithProgress(const std::filesystem::path& file, refhost::Host& host, HWND owner,
                                    std::chrono::milliseconds delay = ProgressPace::kDelay);

// Writes the host's map to the file as GeoJSON, replacing it only once written whole.
void WriteMapWithProgress(const std::filesystem::path& file, const refhost::Host& host, HWND owner,
                          std::chrono::milliseconds delay = ProgressPace::kDelay);

}  // namespace demo
