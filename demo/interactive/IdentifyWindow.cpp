/*
 * Builds the text for an object and shows it in a read-only edit control that fills a small tool
 * window. The constructor creates both hidden and starts with the text for no object; after that
 * ShowObject replaces the text and Open brings the window up, independently of each other.
 */
#include "demo/interactive/IdentifyWindow.h"

#include "demo/WindowOwner.h"
#include "demo/map/GeoJson.h"
#include "platform/text.h"

namespace demo {

namespace {

constexpr wchar_t kClassName[] = L"RefhostIdentify";
constexpr int kWidth = 260;
constexpr int kHeight = 240;
constexpr int kTopBelowFrameTop = 360;  // below the layer list

}  // namespace

std::wstring IdentifyText(const refhost::SharedObject& object) {
  // The ID is converted from UTF-8 but the layer's name from Windows-1251.
  std::wstring text = L"Объект " + platform::Utf8ToWide(object.ID) + L"\r\nСлой: " +
                      platform::Cp1251ToWide(object.Layer) + L"\r\n";
  if (!object.Data || object.Data->empty()) return text + L"(без семантики)\r\n";
  for (const auto& [name, value] : *object.Data) {
    const auto shown = refmap::PropertyText(*object.Data, name);
    // The stored value is shown as it is when PropertyText gives none.
    text += platform::Utf8ToWide(name) + L": " + platform::Utf8ToWide(shown ? *shown : value) + L"\r\n";
  }
  return text;
}

IdentifyWindow::IdentifyWindow(HWND frame) : frame_(frame) {
  RegisterWindowClass(kClassName, &Procedure);
  window_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"Сведения", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                0, 0, kWidth, kHeight, frame, nullptr, GetModuleHandleW(nullptr), nullptr));
  // Without a window text_ stays null, and ShowObject then does nothing.
  if (!window_) return;
  RECT client{};
  GetClientRect(window_.Get(), &client);
  text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                          0, client.right, client.bottom, window_.Get(), nullptr, GetModuleHandleW(nullptr),
                          nullptr);
  SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  ShowObject(nullptr);
}

IdentifyWindow::~IdentifyWindow() = default;

LRESULT CALLBACK IdentifyWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Destroying it here would leave window_ and text_ with dead handles, and the window could not
  // be opened again.
  if (message == WM_CLOSE) {  // closing only hides it: the frame owns it
    ShowWindow(window, SW_HIDE);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void IdentifyWindow::Open() {
  const HWND window = window_.Get();
  // Placed once only, so that a window the user has moved comes back where it was left.
  if (!placed_) {
    RECT frame{};
    GetWindowRect(frame_, &frame);
    SetWindowPos(window, nullptr, frame.right, frame.top + kTopBelowFrameTop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = true;
  }
  // Shown without activation, so the keyboard focus stays where it was.
  ShowWindow(window, SW_SHOWNOACTIVATE);
}

void IdentifyWindow::ShowObject(const refhost::SharedObject* object) {
  if (!text_) return;
  const std::wstring text = object ? IdentifyText(*object) : L"Нет объекта";
  SetWindowTextW(text_, text.c_str());
}

}  // namespace demo
