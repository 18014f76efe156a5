// The host's side of one session with the add-on library, as the GIS host runs it: install
// (the two registrations), find the add-on in the host's list, create it through COM, read
// its description, attach it to the map, take its commands and their glyphs, run commands,
// detach, release, uninstall. Every step goes into the transcript.
#pragma once

#include <windows.h>
// after windows.h
#include <objbase.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/InstalledAddOn.h"
#include "demo/Transcript.h"
#include "host/M2Interfaces.h"
#include "host/M2Records.h"
#include "platform/InterfacePtr.h"
#include "refhost/RefHost.h"

namespace demo {

// A failure of the session itself: the step that failed and why.
class ESessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "S_OK", "E_FAIL" or the HRESULT in hexadecimal.
std::string ResultText(HRESULT result);

// One command of the add-on as the host keeps it for its menu and toolbar.
struct HostCommand {
  std::int32_t ID = 0;
  std::string Caption;  // Windows-1251, as the record gave them
  std::string MenuPath;  // "Правка\Операции с объектом\Перемещение": the item's place and text
  std::string ToolBar;
  std::string Group;
  std::string Glyph;
  std::filesystem::path GlyphFile;  // the glyph as SaveBitmap wrote it; empty without a glyph
};

// One command of the map editor's context menu.
struct ContextCommand {
  std::int32_t ID = 0;
  std::string Name;
  std::string Caption;
  std::string MenuPath;  // the item's text; "-" is a separator
};

class AddOnSession {
 public:
  AddOnSession(refhost::Host& host, Transcript& transcript);
  // Releases what is still held, without the transcript's lines of a regular end.
  ~AddOnSession();
  AddOnSession(const AddOnSession&) = delete;
  AddOnSession& operator=(const AddOnSession&) = delete;

  // What an installer does: DllRegisterServer and M2DllRegisterAddOn(NULL, TRUE).
  void Install(const std::filesystem::path& library);
  // Finds the active add-ons in the host's list, creates the first through COM and reads its
  // description.
  void Create();
  // Creates the add-on as installed, found in the host's list (FindInstalledAddOn), with
  // nothing registered; the transcript names the entry and the library that COM loaded.
  void CreateInstalled(const InstalledAddOn& installed);
  void Attach();
  // The command list, each glyph written out through SaveBitmap into the folder.
  std::vector<HostCommand> Commands(const std::filesystem::path& glyphFolder);
  void Execute(std::int32_t id);
  // The map editor's context menu at a device point, and one of its commands.
  std::vector<ContextCommand> ContextMenu(TPoint point);
  void ExecuteContext(std::int32_t id);
  // The map editor's mouse events with the left button, at a device point; a user's every
  // move would flood the transcript, so only a failure goes into it.
  void MouseDown(std::int32_t shift, TPoint point);
  void MouseMove(std::int32_t shift, TPoint point);
  void MouseUp(std::int32_t shift, TPoint point);
  void Detach();
  // Releases the add-on object and lets COM unload the library.
  void Release();
  // What an uninstaller does: DllUnregisterServer and the host's add-on key removed.
  void Uninstall(const std::filesystem::path& library);

 private:
  void Check(HRESULT result, const std::string& call);
  // Every record of a command list, each read through a checked call.
  template <class Record, class List>
  std::vector<Record> ReadRecords(List& list, const std::string& listName);
  // CoCreateInstance of class_ and the add-on's description.
  void CreateThroughCom();
  // The glyph as SaveBitmap writes it into a stream, saved as a BMP file in the folder.
  std::filesystem::path SaveGlyph(std::int32_t id, M2Handle32 glyph, const std::filesystem::path& folder);

  refhost::Host& host_;
  Transcript& transcript_;
  CLSID class_{};
  platform::InterfacePtr<IM2AddOn> addOn_;
  bool attached_ = false;
};

}  // namespace demo
