/*
 * Gives each command a menu item and, if it names a toolbar and has a glyph file, a button under
 * the same ID. The path is split at its backslashes, the menus before the last part are found or
 * created one level at a time, and the last part becomes the item. Text stays Windows-1251 until a
 * menu call needs it wide.
 */
#include "demo/CommandBar.h"

#include <commctrl.h>

#include "platform/text.h"

namespace demo {

namespace {

// The menu that holds the item at the path, created as needed.
HMENU MenuHolding(HMENU menu, const std::vector<std::string>& pathParts) {
  for (std::size_t i = 0; i + 1 < pathParts.size(); ++i) {
    const int position = FindMenuItem(menu, pathParts[i]);
    // An item with this text but no submenu is a plain command and cannot be entered, so a new
    // popup is appended to the same menu.
    if (position >= 0 && GetSubMenu(menu, position)) {
      menu = GetSubMenu(menu, position);
      continue;
    }
    const HMENU submenu = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                platform::Cp1251ToWide(pathParts[i]).c_str());
    menu = submenu;
  }
  return menu;
}

}  // namespace

std::vector<std::string> MenuPathParts(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('\\');
    // Empty parts are dropped, so "\A\\B\" gives A and B; without a further backslash the whole
    // rest is the part.
    if (slash != 0) parts.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string MenuItemText(HMENU menu, int position) {
  wchar_t text[256] = {};
  const int length = GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
  return platform::WideToCp1251({text, static_cast<std::size_t>(length)});
}

int FindMenuItem(HMENU menu, std::string_view text) {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    // As the item shows its text: a mnemonic's '&' left out, "&&" one '&'.
    const std::string item = MenuItemText(menu, position);
    std::string shown;
    for (std::size_t i = 0; i < item.size(); ++i) {
      // Skips the '&' and takes the next character as it is: "&File" becomes "File", "A&&B"
      // becomes "A&B", and a lone '&' at the end is dropped.
      if (item[i] == '&' && ++i == item.size()) break;
      shown += item[i];
    }
    if (shown == text) return position;
  }
  return -1;
}

void AddToolbarButton(HWND toolbar, HBITMAP glyph, int id, BYTE style) {
  // With a null instance the second field is a bitmap handle. The toolbar does not own the bitmap,
  // which must outlive the button.
  TBADDBITMAP image{nullptr, reinterpret_cast<UINT_PTR>(glyph)};
  const auto index =
      static_cast<int>(SendMessageW(toolbar, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&image)));
  TBBUTTON button{};
  button.iBitmap = index;
  button.idCommand = id;
  button.fsState = TBSTATE_ENABLED;
  button.fsStyle = style;
  SendMessageW(toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
}

void AddCommandItems(HMENU menuBar, HWND toolbar, const std::vector<HostCommand>& commands,
                     const std::set<HMENU>& separated, std::vector<platform::TBitmapHandle>& glyphs) {
  std::set<HMENU> toSeparate = separated;
  for (const HostCommand& command : commands) {
    const UINT id = kCommandBase + static_cast<UINT>(command.ID);
    std::vector<std::string> parts = MenuPathParts(command.MenuPath);
    // Without a path the caption goes straight into the menu bar.
    if (parts.empty()) parts.push_back(command.Caption);
    const HMENU menu = MenuHolding(menuBar, parts);
    // erase returns 1 only on the first command for a listed menu, so later ones add no second
    // separator.
    if (toSeparate.erase(menu)) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, id, platform::Cp1251ToWide(parts.back()).c_str());
    if (command.ToolBar.empty() || command.GlyphFile.empty()) continue;
    platform::TBitmapHandle glyph(static_cast<HBITMAP>(LoadImageW(
        nullptr, command.GlyphFile.c_str(), IMAGE_BITMAP, kGlyphSize, kGlyphSize, LR_LOADFROMFILE)));
    if (!glyph) throw ESessionError("the glyph " + command.GlyphFile.filename().string() + " does not load");
    AddToolbarButton(toolbar, glyph.Get(), static_cast<int>(id), BTNS_BUTTON);
    glyphs.push_back(std::move(glyph));
  }
}

}  // namespace demo
