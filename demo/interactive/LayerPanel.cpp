/*
 * Shows one row per layer, with a check box, a colour swatch and a button, and reports what the
 * user changes through the callbacks in changes_. Show fills the panel: it rebuilds the rows only
 * when the list of layers differs, but refreshes the checks and colours on each call. Clicks
 * arrive as WM_COMMAND, and the control's ID tells both the row and the part of it. layers_,
 * looks_ and swatches_ run in parallel, one element per row, and Show keeps them the same length.
 */
#include "demo/interactive/LayerPanel.h"

#include <commdlg.h>

#include <algorithm>

#include "demo/WindowOwner.h"
#include "demo/interactive/WindowGuard.h"
#include "platform/text.h"

namespace demo {

namespace {

constexpr wchar_t kClassName[] = L"RefhostLayerPanel";
constexpr int kRowHeight = 26;
constexpr int kWidth = 250;
constexpr int kMargin = 8;
constexpr int kSwatch = 16;
constexpr int kButtonWidth = 70;
// Each row's children: the check box, the swatch, the button.
constexpr UINT kFirstRowId = 100;
// Row 2, for example, has the check box 106, the swatch 107 and the button 108. Show, Clicked and
// the painting of the swatches all rely on this layout.
constexpr UINT kIdsPerRow = 3;

}  // namespace

LayerPanel::LayerPanel(HWND frame, Changes changes) : frame_(frame), changes_(std::move(changes)) {
  RegisterWindowClass(kClassName, &Procedure);
  window_.Reset(CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"Слои", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                0, kWidth, 100, frame, nullptr, GetModuleHandleW(nullptr), this));
}

LayerPanel::~LayerPanel() = default;

LRESULT CALLBACK LayerPanel::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* const self = WindowOwner<LayerPanel>(window, message, lParam);
  // Messages sent while the window is still being created arrive before window_ is set; Handle
  // works through window_, so they take the default path.
  if (!self || !self->window_) return DefWindowProcW(window, message, wParam, lParam);
  return Guarded(window, [&] { return self->Handle(message, wParam, lParam); });
}

LRESULT LayerPanel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Clicked(LOWORD(wParam));
      return 0;
    // A static control asks its parent for its background brush, and this is how a swatch gets its
    // colour. ID 107 gives (107 - 100) / 3 = row 2 with remainder 1, the swatch's place in the
    // row. The brush stays the panel's own.
    case WM_CTLCOLORSTATIC: {
      const UINT id = static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
      const std::size_t row = (id - kFirstRowId) / kIdsPerRow;
      if (id >= kFirstRowId && (id - kFirstRowId) % kIdsPerRow == 1 && row < swatches_.size())
        return reinterpret_cast<LRESULT>(swatches_[row].Get());
      break;
    }
    case WM_CLOSE:  // closing only hides it: the frame owns it
      ShowWindow(window_.Get(), SW_HIDE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_.Get(), message, wParam, lParam);
}

void LayerPanel::Show(const std::vector<std::string>& layers, const std::vector<LayerLook>& looks) {
  const HWND window = window_.Get();
  if (!window) return;
  // Keeping the rows when the names are unchanged spares the controls, and with them the keyboard
  // focus, on a mere change of looks.
  if (layers != layers_) {
    for (const HWND child : rows_) DestroyWindow(child);
    rows_.clear();
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const auto add = [&](const wchar_t* kind, const std::wstring& text, DWORD style, int x, int y, int width,
                         int height, UINT id) {
      const HWND child = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width,
                                         height, window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                         GetModuleHandleW(nullptr), nullptr);
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      rows_.push_back(child);
    };
    // What the margins, the swatch and the button leave of the width: 250 - 24 - 16 - 70 - 10 =
    // 130.
    const int boxWidth = kWidth - 3 * kMargin - kSwatch - kButtonWidth - 10;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      const int y = kMargin + static_cast<int>(i) * kRowHeight;
      const UINT id = kFirstRowId + static_cast<UINT>(i) * kIdsPerRow;
      add(L"Button", platform::Cp1251ToWide(layers[i]), BS_CHECKBOX | WS_TABSTOP, kMargin, y, boxWidth, 20,
          id);
      add(L"Static", L"", SS_SUNKEN, kMargin + boxWidth + 4, y + 2, kSwatch, kSwatch, id + 1);
      add(L"Button", L"Цвет...", BS_PUSHBUTTON | WS_TABSTOP, kWidth - kMargin - kButtonWidth - 6, y - 1,
          kButtonWidth, 22, id + 2);
    }
    layers_ = layers;
    // The size wanted for the client area, 16 + 3 * 26 = 94 high for three layers; the next call
    // adds the caption and borders, as SetWindowPos takes the outer size.
    RECT outer{0, 0, kWidth - 6, 2 * kMargin + static_cast<int>(layers.size()) * kRowHeight};
    AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_TOOLWINDOW);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  looks_ = looks;
  // Layers without a look of their own get a default one, and surplus looks are dropped, so that
  // each row has exactly one.
  looks_.resize(layers_.size());
  swatches_.clear();
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    const HWND box = GetDlgItem(window, static_cast<int>(kFirstRowId + i * kIdsPerRow));
    SendMessageW(box, BM_SETCHECK, looks_[i].Shown ? BST_CHECKED : BST_UNCHECKED, 0);
    swatches_.emplace_back(CreateSolidBrush(looks_[i].Colour));
    // The control does not know that its brush has changed; without this it would keep the old
    // colour until something else repaints it.
    InvalidateRect(GetDlgItem(window, static_cast<int>(kFirstRowId + i * kIdsPerRow + 1)), nullptr, TRUE);
  }
}

void LayerPanel::Open() {
  const HWND window = window_.Get();
  if (!placed_) {  // beside the frame's right edge, where it covers none of the map
    RECT frame{};
    GetWindowRect(frame_, &frame);
    SetWindowPos(window, nullptr, frame.right, frame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = true;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
}

void LayerPanel::Clicked(UINT id) {
  if (id < kFirstRowId) return;
  const std::size_t row = (id - kFirstRowId) / kIdsPerRow;
  // Keeps the indexing of looks_ and swatches_ below, and in ChooseColour, within range.
  if (row >= layers_.size()) return;
  switch ((id - kFirstRowId) % kIdsPerRow) {
    case 0: {
      // A BS_CHECKBOX button does not change its own mark when clicked, so the new state is worked
      // out from looks_ and then sent to the box.
      const bool shown = !looks_[row].Shown;
      looks_[row].Shown = shown;
      SendMessageW(GetDlgItem(window_.Get(), static_cast<int>(id)), BM_SETCHECK,
                   shown ? BST_CHECKED : BST_UNCHECKED, 0);
      // Called last, when the panel's own state and the box already agree; an empty callback is
      // passed over.
      if (changes_.Shown) changes_.Shown(row, shown);
      break;
    }
    case 2:
      ChooseColour(row);
      break;
    default:
      break;
  }
}

void LayerPanel::ChooseColour(std::size_t layer) {
  CHOOSECOLORW choice{};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = window_.Get();
  choice.rgbResult = looks_[layer].Colour;
  // The custom colours live in the panel, so those mixed in one call are offered again in the
  // next.
  choice.lpCustColors = custom_;
  choice.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
  // Cancelling leaves the look, the swatch and the map's colour as they were.
  if (!ChooseColorW(&choice)) return;
  looks_[layer].Colour = choice.rgbResult;
  // The new brush must be in place before the repaint, since WM_CTLCOLORSTATIC hands out whatever
  // swatches_ holds then.
  swatches_[layer].Reset(CreateSolidBrush(choice.rgbResult));
  InvalidateRect(GetDlgItem(window_.Get(), static_cast<int>(kFirstRowId + layer * kIdsPerRow + 1)), nullptr,
                 TRUE);
  if (changes_.Colour) changes_.Colour(layer, choice.rgbResult);
}

}  // namespace demo
