// The add-on this library gives the host: its identity, its two commands (move and rotate)
// with their glyphs, and the point selector that it installs on the host's map view.
#pragma once

#include <cstdint>
#include <vector>

#include "addon/M2CustomAddon.h"
#include "platform/Handle.h"

class TFAd : public TM2CustomAddon {
 public:
  // Loads the glyphs of the commands from the module that holds this code; a glyph that is
  // not there stays 0.
  TFAd();
  // Deletes the glyphs and takes the point selector off the map view while the view is held.
  // A selector that the host still holds afterwards no longer reaches this object.
  ~TFAd() override;

  // Creates the point selector and attaches it to the map view, unless one exists already.
  // A failing attach frees the new selector again and raises.
  void Attach(IUnknown* host) override;
  // A new list with the commands in their table's order, with their glyphs.
  InterfacePtr<IM2MacroAttrsList> GetMacros() override;
  // Opens a window of the command with that ID; any other ID does nothing.
  void ExecuteMacro(std::int32_t id, std::int32_t param) override;
  // Writes any bitmap but 0, which answers false; the bitmap stays the caller's.
  bool SaveBitmap(IStream* stream, HBITMAP bitmap) override;

 private:
  void ReleasePointSelector() noexcept;

  // One per command, in the table's order; null for a command without a toolbar and for a
  // glyph that the library does not hold.
  std::vector<platform::TBitmapHandle> Glyphs_;
};

// The single add-on object while the library is loaded, else null.
extern TFAd* FAd;

// Made by the library at load, after the COM class table and the add-on framework exist, and
// destroyed at unload before them. A second CreateFAd keeps the object that exists.
void CreateFAd();
void DestroyFAd();
