/*
 * Runs a map read or write on the calling thread with a ShownProgress on the stack beside it. The
 * reader or writer calls back with the amounts done and in total, and the pace decides from these
 * and the elapsed time whether to wait, create the window or refresh it. Since no message loop
 * runs meanwhile, a refresh also dispatches waiting paint messages. The destructor undoes what
 * opening the window did, after a return and an exception alike.
 */
#include "demo/interactive/MapFiles.h"

#include <commctrl.h>

#include <string>

#include "demo/SessionFiles.h"

namespace demo {

namespace {

constexpr wchar_t kProgressClass[] = L"RefhostMapFileProgress";
constexpr int kWidth = 360;
constexpr int kHeight = 120;

// The static's initialiser runs once, at the first window shown. Its result is dropped: had
// registration failed, CreateWindowExW in Open would give null and the operation would go on
// unshown.
void RegisterProgressClass() {
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_WAIT);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kProgressClass;
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    return RegisterClassW(&windowClass) != 0;
  }();
  (void)registered;
}

// Lets every window waiting to be painted paint itself, and nothing else happen: input stays
// queued for the disabled owner, which drops it. A bounded number, should a window never
// validate what it paints.
void PaintWaitingWindows() {
  MSG message;
  for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i)
    DispatchMessageW(&message);
}

// The progress of one open or save, as a progress callback: its window appears when the pace says
// so, and goes with this object, however the operation ends.
class ShownProgress {
 public:
  ShownProgress(HWND owner, const wchar_t* title, std::chrono::milliseconds delay)
      : owner_(owner), title_(title), pace_(delay), start_(std::chrono::steady_clock::now()) {}
  ShownProgress(const ShownProgress&) = delete;
  ShownProgress& operator=(const ShownProgress&) = delete;

  ~ShownProgress() {
    // Without a window the owner was not disabled and the focus not moved, so there is nothing to
    // undo.
    if (!window_) return;
    // The owner first, so that it is the window activated when the progress goes.
    if (owner_) EnableWindow(owner_, TRUE);
    DestroyWindow(window_);
    if (focus_ && IsWindow(focus_)) SetFocus(focus_);
  }

  // The callback holds this object's address, so it must not be called after the object has gone;
  // both callers below use it within the object's scope.
  refmap::Progress Callback() {
    return [this](std::uint64_t done, std::uint64_t total) { Told(done, total); };
  }

 private:
  void Told(std::uint64_t done, std::uint64_t total) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    // Show goes on to the same text and bar update as Update, so a new window starts with the
    // current percentage.
    switch (pace_.At(elapsed, done, total)) {
      case ProgressPace::Step::Show:
        Open();
        break;
      case ProgressPace::Step::Update:
        break;
      case ProgressPace::Step::Wait:
        return;
    }
    if (!window_) return;
    const std::wstring text = title_ + L"  " + std::to_wstring(pace_.Percent()) + L" %";
    SetWindowTextW(label_, text.c_str());
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(pace_.Percent()), 0);
    PaintWaitingWindows();
  }

  void Open() {
    RegisterProgressClass();
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner_) GetWindowRect(owner_, &over);
    // Centred over the owner: one reaching from 100 to 1100 gives 100 + (1000 - 360) / 2 = 420.
    const int x = over.left + (over.right - over.left - kWidth) / 2;
    const int y = over.top + (over.bottom - over.top - kHeight) / 2;
    // Noted before the progress is shown and the owner disabled, as both can take the focus away.
    focus_ = GetFocus();
    window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, title_.c_str(), WS_POPUP | WS_CAPTION, x,
                              y, kWidth, kHeight, owner_, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;  // the operation goes on unshown
    RECT client;
    GetClientRect(window_, &client);
    const int inner = client.right - 24;
    label_ = CreateWindowExW(0, L"STATIC", title_.c_str(), WS_CHILD | WS_VISIBLE, 12, 12, inner, 20, window_,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    bar_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 12, 40, inner, 20, window_,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
    // Disabled only after the progress window exists, so a failed creation cannot leave the owner
    // disabled with nothing to enable it again.
    if (owner_) EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
  }

  HWND owner_;
  std::wstring title_;
  ProgressPace pace_;
  std::chrono::steady_clock::time_point start_;
  HWND window_ = nullptr;
  HWND label_ = nullptr;
  HWND bar_ = nullptr;
  HWND focus_ = nullptr;
};

}  // namespace

// The clock starts before the file is loaded, so loading counts towards the delay, though the
// callback comes into play only with ReadGeoJson.
refmap::MapSize ReadMapWithProgress(const std::filesystem::path& file, refhost::Host& host, HWND owner,
                                    std::chrono::milliseconds delay) {
  ShownProgress progress(owner, L"Открытие карты...", delay);
  return refmap::ReadGeoJson(ReadWholeFile(file), host, progress.Callback());
}

void WriteMapWithProgress(const std::filesystem::path& file, const refhost::Host& host, HWND owner,
                          std::chrono::milliseconds delay) {
  ShownProgress progress(owner, L"Сохранение карты...", delay);
  WriteReplacing(file, [&](std::ostream& out) { refmap::WriteGeoJson(host, out, progress.Callback()); });
}

}  // namespace demo
