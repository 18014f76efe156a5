#include "demo/MainWindow.h"

#include <commctrl.h>

#include "demo/CommandBar.h"
#include "demo/WindowOwner.h"
#include "platform/text.h"
#include "refhost/User.h"

namespace demo {

namespace {

constexpr wchar_t kClassName[] = L"M2ReferenceHost";

// Walks the menu depth first, carrying the path so far in the prefix. A submenu adds to the prefix
// but gets no line of its own: item "Open" with menu ID kCommandBase + 3 under "File" gives
// "File\Open (ID 3)".
void AddMenuLines(HMENU menu, const std::string& prefix, std::vector<std::string>& lines) {
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    const std::string text = prefix + platform::Cp1251ToUtf8(MenuItemText(menu, position));
    if (const HMENU submenu = GetSubMenu(menu, position)) {
      AddMenuLines(submenu, text + "\\", lines);
    } else {
      lines.push_back(text + " (ID " + std::to_string(GetMenuItemID(menu, position) - kCommandBase) + ")");
    }
  }
}

}  // namespace

MainWindow::MainWindow(std::string_view titleUtf8, CommandHandler onCommand)
    : onCommand_(std::move(onCommand)) {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
  InitCommonControlsEx(&classes);
  RegisterWindowClass(kClassName, &WindowProcedure,
                      {IDC_ARROW, reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1)});
  menu_ = CreateMenu();
  window_.Reset(
      CreateWindowExW(0, kClassName, platform::Cp1251ToWide(platform::Utf8ToCp1251(titleUtf8)).c_str(),
                      WS_OVERLAPPEDWINDOW, 0, 0, 1000, 760, nullptr, menu_, GetModuleHandleW(nullptr), this));
  if (!window_) throw ESessionError("cannot create the host's main window (is there a display?)");
  toolbar_ =
      CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS,
                      0, 0, 0, 0, window_.Get(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(kGlyphSize, kGlyphSize));
  ShowWindow(window_.Get(), SW_SHOWNORMAL);
  refhost::PumpMessages();
}

MainWindow::~MainWindow() = default;

LRESULT CALLBACK MainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* const self = WindowOwner<MainWindow>(window, message, lParam);
  // The window can get WM_SIZE while it is still being created, before toolbar_ is set.
  if (message == WM_SIZE && self && self->toolbar_) SendMessageW(self->toolbar_, TB_AUTOSIZE, 0, 0);
  if (message == WM_COMMAND && self && LOWORD(wParam) > kCommandBase) {
    // The handler reports its own failures; nothing may unwind through the system's code.
    try {
      self->onCommand_(static_cast<std::int32_t>(LOWORD(wParam) - kCommandBase));
    } catch (...) {
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void MainWindow::AddCommands(const std::vector<HostCommand>& commands) {
  AddCommandItems(menu_, toolbar_, commands, {}, glyphs_);
  // A menu changed after its window was made is not redrawn until this call.
  DrawMenuBar(window_.Get());
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
  refhost::PumpMessages();
}

std::vector<std::string> MainWindow::MenuLines() const {
  std::vector<std::string> lines;
  AddMenuLines(menu_, "", lines);
  return lines;
}

// Each part before the last must name a submenu and the last must name a plain item; an empty
// path, or one that stops at a submenu, gives false.
bool MainWindow::PickMenuItem(std::string_view menuPath) {
  const std::vector<std::string> parts = MenuPathParts(menuPath);
  if (parts.empty()) return false;
  HMENU menu = menu_;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int position = FindMenuItem(menu, parts[i]);
    if (position < 0 || !GetSubMenu(menu, position)) return false;
    menu = GetSubMenu(menu, position);
  }
  const int position = FindMenuItem(menu, parts.back());
  if (position < 0 || GetSubMenu(menu, position)) return false;
  // Posted rather than sent, so the command is taken from the queue by the pump below, as a real
  // pick would be.
  PostMessageW(window_.Get(), WM_COMMAND, MAKEWPARAM(GetMenuItemID(menu, position), 0), 0);
  refhost::PumpMessages();
  return true;
}

bool MainWindow::ClickToolbarButton(std::int32_t id) {
  RECT place{};
  if (!SendMessageW(toolbar_, TB_GETRECT, kCommandBase + static_cast<WPARAM>(id),
                    reinterpret_cast<LPARAM>(&place)))
    return false;
  // TB_GETRECT finds the button by command ID and gives its rectangle in the toolbar's own
  // coordinates; the click goes to its middle, so edges at 10 and 34 give 22.
  refhost::ClickAt(toolbar_, (place.left + place.right) / 2, (place.top + place.bottom) / 2);
  return true;
}

std::size_t MainWindow::ToolbarButtons() const {
  return static_cast<std::size_t>(SendMessageW(toolbar_, TB_BUTTONCOUNT, 0, 0));
}

}  // namespace demo
