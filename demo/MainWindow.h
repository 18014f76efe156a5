// The host's main window: the owner of the add-on's windows, with a menu bar and a toolbar
// built from the add-on's command list, as the host builds them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/AddOnSession.h"
#include "platform/Handle.h"

namespace demo {

class MainWindow {
 public:
  // Called with the add-on's command ID when the user picks a menu item or a toolbar button.
  using CommandHandler = std::function<void(std::int32_t id)>;

  MainWindow(std::string_view titleUtf8, CommandHandler onCommand);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return window_.Get(); }

  // Menu items at their menu paths (the last part of a path is the item's text, the parts
  // before it the menus, created as needed) and, for commands with a toolbar, buttons with
  // the glyphs that SaveBitmap wrote.
  void AddCommands(const std::vector<HostCommand>& commands);
  // The menu bar as lines of text: "Правка\Операции с объектом\Перемещение" (UTF-8).
  std::vector<std::string> MenuLines() const;
  // What a user's pick of the item at the menu path does: the WM_COMMAND of that item. False
  // when the menu has no such item. The path is Windows-1251.
  bool PickMenuItem(std::string_view menuPath);
  // A mouse click on the toolbar button of the command. False when there is none.
  bool ClickToolbarButton(std::int32_t id);
  std::size_t ToolbarButtons() const;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  CommandHandler onCommand_;
  std::vector<platform::TBitmapHandle> glyphs_;  // the host's own, made from the written glyphs
  HMENU menu_ = nullptr;                         // owned by the window once it is made
  // Declared last, destroyed first, with the menu and the toolbar, while what its procedure
  // and its toolbar use is still there.
  platform::TWindowHandle window_;
  HWND toolbar_ = nullptr;
};

}  // namespace demo
