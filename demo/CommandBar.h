// The add-on's commands in a window's menu bar and toolbar, as the host puts them there: a
// menu item at each command's menu path (the last part of the path is the item's text, the
// parts before it the menus, found by their text or created), and for commands with a
// toolbar a button with the glyph that SaveBitmap wrote. Menu and toolbar IDs are the
// command IDs above kCommandBase.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "demo/AddOnSession.h"
#include "platform/Handle.h"

namespace demo {

inline constexpr UINT kCommandBase = 0x1000;
inline constexpr int kGlyphSize = 16;

// The menu path's parts: "Правка\Операции с объектом" is two.
std::vector<std::string> MenuPathParts(std::string_view path);
// The text of a menu's item by position (Windows-1251).
std::string MenuItemText(HMENU menu, int position);
// The item of a menu whose text, as shown (without its mnemonic's '&'), is the one given, by
// position; -1 when there is none.
int FindMenuItem(HMENU menu, std::string_view text);

// The add-on's items and buttons. A menu in `separated` gets a separator before the first
// item added to it, which sets the add-on's items apart from the program's own. The glyphs
// are kept in `glyphs` for as long as the toolbar shows them.
void AddCommandItems(HMENU menuBar, HWND toolbar, const std::vector<HostCommand>& commands,
                     const std::set<HMENU>& separated, std::vector<platform::TBitmapHandle>& glyphs);

// A toolbar button showing the bitmap, with the style given (BTNS_BUTTON, BTNS_CHECKGROUP).
void AddToolbarButton(HWND toolbar, HBITMAP glyph, int id, BYTE style);

}  // namespace demo
