/*
 * Plays the host's part for an add-on library and writes the steps to a transcript: registers the
 * library, finds the add-on's class, creates it through COM, attaches it, runs its commands and
 * passes it mouse events, then detaches, releases and unregisters it. Create and CreateInstalled
 * choose the class and end in CreateThroughCom, which fills the add-on reference that the calls on
 * IM2AddOn need. Editor events and context commands go through the host object instead, to the map
 * editors it holds. Results pass through Check, which turns a failure into ESessionError, and the
 * destructor undoes what an interrupted session left attached or held.
 */
#include "demo/AddOnSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "demo/RegistryRead.h"
#include "demo/SessionFiles.h"
#include "host/AUtils.h"
#include "host/M2Records.h"
#include "platform/Handle.h"
#include "platform/text.h"

namespace demo {

namespace {

using platform::InterfacePtr;

using RegisterServerFunction = HRESULT(WINAPI*)();
using RegisterAddOnFunction = HRESULT(WINAPI*)(const char* appliedId, BOOL active);

// The path under HKEY_LOCAL_MACHINE where RegisterAddOns writes its keys when the applied id is
// empty. The registry functions take it without a leading backslash.
constexpr wchar_t kAddOnsKey[] = L"Software\\Albea\\GIS\\AddOns";

// A library loaded for its registration exports, freed at the end of the scope.
class LoadedLibrary {
 public:
  // Takes a load count of its own, apart from the one COM takes when it creates the add-on, so
  // freeing it does not unload a library that COM still uses.
  explicit LoadedLibrary(const std::filesystem::path& path) : module_(LoadLibraryW(path.c_str())) {
    if (!module_)
      throw ESessionError("cannot load " + path.string() + " (error " + std::to_string(GetLastError()) + ")");
  }

  // Function must match the export's real signature and calling convention, because the cast
  // cannot check either. The pointer must not be called after this object is gone, since the code
  // behind it may be unloaded.
  template <class Function>
  Function Export(const char* name) const {
    const FARPROC address = GetProcAddress(module_.Get(), name);
    if (!address) throw ESessionError(std::string("the library has no export ") + name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  }

 private:
  platform::TModuleHandle module_;
};

using platform::TRegistryKey;

// Deletes a key that has neither subkeys nor values.
bool DeleteIfEmpty(HKEY root, const wchar_t* path) {
  // Both counts start at 1, so that a key counts as empty only when the query has really written
  // two zeros.
  DWORD subkeys = 1;
  DWORD values = 1;
  {
    // The inner scope closes the key before it is deleted; a registry key deleted while a handle
    // is open lingers until the last handle closes.
    const TRegistryKey key = OpenKey(root, path);
    if (!key || RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                 nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return false;
  }
  // RegDeleteKeyW refuses a key with subkeys but not one with values, so the value count protects
  // data that something else keeps there. A key with one value and no subkeys stays.
  return subkeys == 0 && values == 0 && RegDeleteKeyW(root, path) == ERROR_SUCCESS;
}

// The BMP file image that SaveBitmap wrote after its 32-bit length.
std::string StreamContents(IStream& stream) {
  // Writing left the stream's position behind the last byte, so reading must first go back to the
  // start.
  const LARGE_INTEGER start{};
  stream.Seek(start, STREAM_SEEK_SET, nullptr);
  std::string bytes;
  char buffer[4096];
  // A read at the end of the stream may still report success, so the loop also ends on a count of
  // zero. The result still begins with the 4-byte length, which SaveGlyph checks and cuts off.
  ULONG read = 0;
  while (SUCCEEDED(stream.Read(buffer, sizeof buffer, &read)) && read > 0) bytes.append(buffer, read);
  return bytes;
}

std::string GlyphDescription(const std::string& image) {
  BITMAPINFOHEADER header{};
  // The file header takes 14 bytes and the info header 40, so an image under 54 bytes cannot hold
  // both.
  if (image.size() < sizeof(BITMAPFILEHEADER) + sizeof header) return "no BMP image";
  // Copied out rather than read in place: at offset 14 the header need not be aligned for its
  // 32-bit fields.
  std::memcpy(&header, image.data() + sizeof(BITMAPFILEHEADER), sizeof header);
  return std::to_string(header.biWidth) + "x" + std::to_string(header.biHeight) + ", " +
         std::to_string(header.biBitCount) + " bits per pixel, " + std::to_string(image.size()) + " bytes";
}

// The file of the add-on's library as loaded in this process; empty when it is not loaded.
std::wstring LoadedLibraryPath() {
  const HMODULE module = GetModuleHandleW(L"objops.dll");
  if (!module) return {};
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut off and the returned length equals the buffer size, so only
    // a smaller length proves the path whole. The buffer grows from 260 characters to 520, then
    // 1040.
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);  // cut off: try a larger buffer
  }
}

// Whether COM has unloaded the library.
std::string LibraryState() {
  // GetModuleHandleW adds no load count, so asking does not itself keep the library loaded.
  return GetModuleHandleW(L"objops.dll") ? "still loaded" : "unloaded (DllCanUnloadNow answered S_OK)";
}

}  // namespace

std::string ResultText(HRESULT result) {
  switch (result) {
    case S_OK:
      return "S_OK";
    case S_FALSE:
      return "S_FALSE";
    case E_FAIL:
      return "E_FAIL";
    case E_POINTER:
      return "E_POINTER";
    case E_INVALIDARG:
      return "E_INVALIDARG";
    case E_NOINTERFACE:
      return "E_NOINTERFACE";
    case E_UNEXPECTED:
      return "E_UNEXPECTED";
    case REGDB_E_CLASSNOTREG:
      return "REGDB_E_CLASSNOTREG";
    default:
      break;
  }
  // Ten characters and the terminating zero fit. The cast to unsigned makes a failure code print
  // as its eight hex digits, for example 0x80070005.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

AddOnSession::AddOnSession(refhost::Host& host, Transcript& transcript)
    : host_(host), transcript_(transcript) {}

// Reached after an exception too, so it detaches only if Attach succeeded and Detach was not yet
// tried, and it ignores the result because a destructor must not throw. The add-on and the editors
// are let go before COM is asked to free libraries, since objects still held can keep the library
// loaded.
AddOnSession::~AddOnSession() {
  if (attached_ && addOn_) addOn_->Detach();
  addOn_.Reset();
  host_.DetachAllEditors();
  CoFreeUnusedLibraries();
}

// Only failure codes raise: S_FALSE counts as success here and merely shows in the transcript. The
// line is written before the throw, so the transcript ends with the call that failed.
void AddOnSession::Check(HRESULT result, const std::string& call) {
  std::string line = "  " + call + ": " + ResultText(result);
  if (FAILED(result)) {
    // The host keeps its last error until it is overwritten. Callers that empty it before their
    // call make sure that the text shown here belongs to that call.
    const refhost::ErrorPair error = host_.Error();
    if (!error.Message.empty())
      line += ", the host's error service holds " + Quoted(error.Source) + ": " + Quoted(error.Message);
    transcript_.Line(line);
    throw ESessionError(call + " failed with " + ResultText(result));
  }
  transcript_.Line(line);
}

void AddOnSession::Install(const std::filesystem::path& library) {
  transcript_.Heading("Install " + library.filename().string());
  const LoadedLibrary loaded(library);
  Check(loaded.Export<RegisterServerFunction>("DllRegisterServer")(), "DllRegisterServer()");
  // Writes the host's own entry, which Create later looks for; the COM registration before it is
  // what lets CoCreateInstance find the library.
  Check(loaded.Export<RegisterAddOnFunction>("M2DllRegisterAddOn")(nullptr, TRUE),
        "M2DllRegisterAddOn(NULL, TRUE)");
}

void AddOnSession::Create() {
  transcript_.Heading("The host reads its list of add-ons");
  const TRegistryKey addOns = OpenKey(HKEY_LOCAL_MACHINE, kAddOnsKey);
  if (!addOns) throw ESessionError("HKLM\\Software\\Albea\\GIS\\AddOns is missing");
  bool found = false;
  // Lists every entry, but the first one that is active and whose key name parses as a class
  // identifier decides the class. With entries marked "0", "1", "1", the second is used and the
  // third is only printed.
  for (const std::wstring& name : SubkeyNames(addOns.Get())) {
    const TRegistryKey entry = OpenKey(addOns.Get(), name);
    const std::wstring caption = StringValue(entry.Get(), nullptr);
    const std::wstring active = StringValue(entry.Get(), L"Active");
    transcript_.Line("  HKLM\\Software\\Albea\\GIS\\AddOns\\" + platform::WideToCp1251(name) + " = " +
                     Quoted(platform::WideToCp1251(caption)) +
                     ", Active = " + Quoted(platform::WideToCp1251(active)));
    if (!found && active == L"1" && SUCCEEDED(CLSIDFromString(name.c_str(), &class_))) found = true;
  }
  if (!found) throw ESessionError("no active add-on is registered");

  const std::string classText = GuidToText(class_);
  // Read for the transcript alone: COM does its own lookup, so a missing key just leaves this line
  // out and shows up as a failure of CoCreateInstance.
  const TRegistryKey server =
      OpenKey(HKEY_CLASSES_ROOT, L"CLSID\\" + platform::Cp1251ToWide(classText) + L"\\InprocServer32");
  if (server)
    transcript_.Line("  HKCR\\CLSID\\" + classText + "\\InprocServer32 = " +
                     Quoted(platform::WideToCp1251(StringValue(server.Get(), nullptr))));
  CreateThroughCom();
}

void AddOnSession::CreateInstalled(const InstalledAddOn& installed) {
  transcript_.Heading("The host finds the add-on as installed");
  transcript_.Line("  " + installed.Key + " = " + Quoted(installed.Caption) + ", Active = \"1\"");
  transcript_.Line("  " + installed.ServerKey + " = " +
                   Quoted(platform::WideToCp1251(installed.Library.wstring())));
  // Must be set before CreateThroughCom, which creates whatever class is stored here; Uninstall
  // later builds the host's key name from it as well.
  class_ = installed.Class;
  CreateThroughCom();
  transcript_.Line("  the library that COM loaded: " + platform::WideToCp1251(LoadedLibraryPath()));
}

void AddOnSession::CreateThroughCom() {
  const std::string classText = GuidToText(class_);
  transcript_.Heading("Create the add-on through COM");
  // Asks for IM2AddOn directly, so the library's class factory makes the proxy and a class without
  // that interface fails here, not at the first call.
  Check(CoCreateInstance(class_, nullptr, CLSCTX_INPROC_SERVER, IM2AddOn::Iid,
                         reinterpret_cast<void**>(addOn_.Out())),
        "CoCreateInstance(" + classText + ", IM2AddOn)");
  TM2AddOnInfo info{};
  Check(addOn_->GetInfo(&info), "IM2AddOn.GetInfo");
  transcript_.Line("  Caption " + Quoted(info.Caption.Text()) + ", glyph " + Quoted(info.Glyph.Text()) +
                   ", values " + std::to_string(info.AddOnValue) + " and " + std::to_string(info.BaseValue) +
                   ", class " + GuidToText(info.Guid));
}

void AddOnSession::Attach() {
  transcript_.Heading("Attach the add-on to the map");
  host_.SetError("", "");
  Check(addOn_->Attach(host_.HostObject()), "IM2AddOn.Attach(host)");
  // Set only after Check has passed, so a failed attach is not followed by a Detach from the
  // destructor.
  attached_ = true;
  transcript_.Line("  map editors attached to the map view: " + std::to_string(host_.EditorCount()));
}

// Copies the records out one by one, so the result stays valid after the list is released. A
// negative count gives an empty vector and no GetItem calls.
template <class Record, class List>
std::vector<Record> AddOnSession::ReadRecords(List& list, const std::string& listName) {
  std::int32_t count = 0;
  Check(list.GetCount(&count), listName + ".GetCount");
  std::vector<Record> records(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t index = 0; index < count; ++index)
    Check(list.GetItem(index, &records[static_cast<std::size_t>(index)]),
          listName + ".GetItem(" + std::to_string(index) + ")");
  return records;
}

// Has the add-on write the bitmap to a memory stream, checks the length in front, and stores the
// rest as a BMP file named after the command.
std::filesystem::path AddOnSession::SaveGlyph(std::int32_t id, M2Handle32 glyph,
                                              const std::filesystem::path& folder) {
  InterfacePtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out())))
    throw ESessionError("no memory for a stream");
  // The record carries the handle as a 32-bit value; it is widened to pointer size before it
  // becomes an HBITMAP.
  const auto bitmap = reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(glyph));
  Check(addOn_->SaveBitmap(stream.Get(), bitmap),
        "IM2AddOn.SaveBitmap(glyph of command " + std::to_string(id) + ")");
  const std::string bytes = StreamContents(*stream.Get());
  std::uint32_t length = 0;
  if (bytes.size() >= 4) std::memcpy(&length, bytes.data(), 4);
  // The length counts the image without its own 4 bytes: a stream of 1082 bytes must begin with
  // 1078. This also catches an add-on that answered S_FALSE and wrote nothing, which Check lets
  // through.
  if (bytes.size() < 4 || length != bytes.size() - 4)
    throw ESessionError("the glyph stream's length does not match its image");
  const std::string image = bytes.substr(4);
  const std::filesystem::path file = folder / GlyphFileName(id);
  std::ofstream(file, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  transcript_.Line("    glyph: " + GlyphDescription(image) + ", written to " + file.filename().string());
  return file;
}

std::vector<HostCommand> AddOnSession::Commands(const std::filesystem::path& glyphFolder) {
  transcript_.Heading("The add-on's commands");
  InterfacePtr<IM2MacroAttrsList> list;
  Check(addOn_->GetMacros(list.Out()), "IM2AddOn.GetMacros");
  std::vector<HostCommand> commands;
  // The loop keeps the returned vector alive until it ends, but the texts must be copied into the
  // command's own strings, because the records go with the vector.
  for (const TM2MacroAttrs& record : ReadRecords<TM2MacroAttrs>(*list.Get(), "IM2MacroAttrsList")) {
    HostCommand command;
    command.ID = record.ID;
    command.Caption = record.Caption.Text();
    command.MenuPath = record.MenuPath.Text();
    command.ToolBar = record.ToolBar.Text();
    command.Group = record.Group.Text();
    command.Glyph = record.Glyph.Text();
    transcript_.Line("  command " + std::to_string(command.ID) + ": " + Quoted(command.Caption) +
                     " in menu " + Quoted(command.MenuPath) + ", toolbar " + Quoted(command.ToolBar) +
                     ", group " + Quoted(command.Group) + ", glyph " + Quoted(command.Glyph));
    // A zero handle means the record has no bitmap, so no file is written and GlyphFile stays as
    // it was made.
    if (record.Bitmap != 0) command.GlyphFile = SaveGlyph(command.ID, record.Bitmap, glyphFolder);
    commands.push_back(std::move(command));
  }
  return commands;
}

void AddOnSession::Execute(std::int32_t id) {
  // Emptied first, so that an error text from an earlier call cannot be reported as the cause of
  // this one.
  host_.SetError("", "");
  Check(addOn_->ExecuteMacro(id, 0), "IM2AddOn.ExecuteMacro(" + std::to_string(id) + ", 0)");
}

std::vector<ContextCommand> AddOnSession::ContextMenu(TPoint point) {
  host_.SetError("", "");
  InterfacePtr<IM2ContextMacroAttrsList> list;
  // The menu comes from the map editor that the host holds, not from IM2AddOn, and depends on the
  // point asked about.
  Check(host_.GetContextMacros(point, list),
        "IM2Editor.GetContextMacros(" + std::to_string(point.X) + ", " + std::to_string(point.Y) + ")");
  std::vector<ContextCommand> commands;
  for (const TM2ContextMacroAttrs& record :
       ReadRecords<TM2ContextMacroAttrs>(*list.Get(), "IM2ContextMacroAttrsList")) {
    commands.push_back({record.ID, std::string(record.Name.Text()), std::string(record.Caption.Text()),
                        std::string(record.MenuPath.Text())});
    transcript_.Line("    item " + std::to_string(record.ID) + ": menu path " +
                     Quoted(record.MenuPath.Text()) + ", name " + Quoted(record.Name.Text()) + ", caption " +
                     Quoted(record.Caption.Text()));
  }
  return commands;
}

void AddOnSession::ExecuteContext(std::int32_t id) {
  host_.SetError("", "");
  Check(host_.ExecuteContextMacro(id, 0), "IM2Editor.ExecuteContextMacro(" + std::to_string(id) + ", 0)");
}

namespace {

// For example, shift 4 at the point 10, 20 gives "4, (10, 20)".
std::string PointArgs(std::int32_t shift, TPoint point) {
  return std::to_string(shift) + ", (" + std::to_string(point.X) + ", " + std::to_string(point.Y) + ")";
}

}  // namespace

void AddOnSession::MouseDown(std::int32_t shift, TPoint point) {
  host_.SetError("", "");
  const HRESULT result = host_.MouseDown(0, shift, point);
  // Mouse events can be many, so only a failing one reaches the transcript; Check then also
  // raises. The same holds for MouseMove and MouseUp.
  if (FAILED(result)) Check(result, "IM2Editor.MouseDown(left, " + PointArgs(shift, point) + ")");
}

void AddOnSession::MouseMove(std::int32_t shift, TPoint point) {
  host_.SetError("", "");
  const HRESULT result = host_.MouseMove(shift, point);
  if (FAILED(result)) Check(result, "IM2Editor.MouseMove(" + PointArgs(shift, point) + ")");
}

void AddOnSession::MouseUp(std::int32_t shift, TPoint point) {
  host_.SetError("", "");
  const HRESULT result = host_.MouseUp(0, shift, point);
  if (FAILED(result)) Check(result, "IM2Editor.MouseUp(left, " + PointArgs(shift, point) + ")");
}

void AddOnSession::Detach() {
  transcript_.Heading("Detach the add-on");
  // Cleared before the call, so that if Check raises, the destructor does not detach a second
  // time.
  attached_ = false;
  Check(addOn_->Detach(), "IM2AddOn.Detach");
}

void AddOnSession::Release() {
  transcript_.Heading("Release the add-on");
  addOn_.Reset();
  // The map view still holds the map editor, an object of the library, which keeps the
  // library loaded until the view drops it.
  CoFreeUnusedLibraries();
  transcript_.Line("  COM frees the unused libraries with the map view open: the library is " +
                   LibraryState());
  // Counted before the host drops its editors, as the number would be gone afterwards.
  const std::size_t editors = host_.EditorCount();
  host_.DetachAllEditors();
  transcript_.Line("  the host closes its map view, which drops the map editor(s) it held: " +
                   std::to_string(editors));
  CoFreeUnusedLibraries();
  transcript_.Line("  COM frees the unused libraries again: the library is " + LibraryState());
}

void AddOnSession::Uninstall(const std::filesystem::path& library) {
  transcript_.Heading("Uninstall " + library.filename().string());
  // Loads the library anew, because Release may have left it unloaded and its export is needed
  // once more.
  const LoadedLibrary loaded(library);
  Check(loaded.Export<RegisterServerFunction>("DllUnregisterServer")(), "DllUnregisterServer()");
  const std::wstring key = std::wstring(kAddOnsKey) + L"\\" + platform::Cp1251ToWide(GuidToText(class_));
  // A key that is already missing or cannot be deleted is reported as "no" and does not stop the
  // uninstall.
  const LONG removed = RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
  transcript_.Line(std::string("  the host's add-on key removed: ") +
                   (removed == ERROR_SUCCESS ? "yes" : "no"));
  // The reference host has no installation of its own: the keys above the add-on's came with
  // it and go with it, unless something else is kept in them.
  int emptied = 0;
  // Goes from the innermost key outwards, since a parent can only become empty once its child is
  // gone. If another add-on is still listed under AddOns, none of the three is removed.
  for (const wchar_t* parent : {kAddOnsKey, L"Software\\Albea\\GIS", L"Software\\Albea"})
    if (DeleteIfEmpty(HKEY_LOCAL_MACHINE, parent)) ++emptied;
  transcript_.Line("  empty keys above it removed: " + std::to_string(emptied));
}

}  // namespace demo
