/*
 * Shows a box on Windows, converting its texts to UTF-16, or natively appends it to one shared
 * list that TakeShownMessages empties.
 */
#include "platform/MessageBox.h"

#include "platform/text.h"

#ifdef _WIN32
#include "platform/Module.h"
#else
#include <filesystem>
#include <system_error>
#include <utility>
#endif

namespace platform {

std::string MessageWithFullStop(std::string_view message) {
  std::string text(message);
  // Compared unsigned: where char is signed, Cyrillic letters (0xC0 and up) would be negative and
  // get no stop. Empty text stays empty.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

#ifdef _WIN32

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  return MessageBoxW(GetActiveWindow(), Cp1251ToWide(text).c_str(), Cp1251ToWide(caption).c_str(), flags);
}

std::string ApplicationTitle() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length;
  // A result equal to the buffer size means the path was cut off, so the buffer doubles (260, 520,
  // ...) until the path fits.
  while ((length = GetModuleFileNameW(ThisModule(), path.data(), static_cast<DWORD>(path.size()))) ==
         path.size())
    path.resize(path.size() * 2);
  std::wstring_view name(path.data(), length);
  name.remove_prefix(name.find_last_of(L"\\/") + 1);  // npos + 1 is 0
  // With no dot, rfind gives npos and the whole name stays; "a.b.dll" gives "a.b".
  name = name.substr(0, name.rfind(L'.'));
  return Utf16ToCp1251(std::u16string(name.begin(), name.end()));
}

#else

namespace {
std::vector<TShownMessage> shownMessages;
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
  shownMessages.push_back({std::string(text), std::string(caption), flags});
  return IDOK;
}

std::vector<TShownMessage> TakeShownMessages() { return std::exchange(shownMessages, {}); }

std::string ApplicationTitle() {
  // With an error code the call reports failure without throwing, and the title is then empty.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : Utf8ToCp1251(program.stem().string());
}

#endif

}  // namespace platform
