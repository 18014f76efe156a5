/*
 * Turns window messages into calls on the owner and changes of the view's transform, and shows the
 * map from a memory bitmap. Procedure passes messages to Handle, which gives most of them to a
 * small handler of their own. A change of the picture only sets stale_ and invalidates the window;
 * the next WM_PAINT has the owner draw into the bitmap, and other paints just copy it again. The
 * press, move and release handlers share panFrom_ and the mouse capture: a pan runs for as long as
 * panFrom_ is set.
 */
#include "demo/interactive/MapViewWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "demo/WindowOwner.h"
#include "demo/interactive/WindowGuard.h"

namespace demo {

namespace {

constexpr wchar_t kClassName[] = L"RefhostMapView";
constexpr double kWheelZoom = 1.25;

// The macros keep the sign: with the mouse captured, a point left of or above the view is
// negative, and LOWORD would turn -5 into 65531.
TPoint DeviceOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

std::int32_t ShiftState(WPARAM keys) {
  // ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle.
  std::int32_t shift = 0;
  if (keys & MK_SHIFT) shift |= kShiftHeld;
  // Mouse messages carry no flag for Alt in wParam, so the key state is asked; its high bit, set
  // while the key is down, makes the value negative.
  if (GetKeyState(VK_MENU) < 0) shift |= 2;
  if (keys & MK_CONTROL) shift |= 4;
  if (keys & MK_LBUTTON) shift |= 8;
  if (keys & MK_RBUTTON) shift |= 16;
  if (keys & MK_MBUTTON) shift |= 32;
  // Shift held with the left button gives 1 | 8 = 9.
  return shift;
}

MapViewWindow::MapViewWindow(HWND parent, MapViewOwner& owner) : owner_(owner) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_CROSS);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly when already registered
  window_.Reset(CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 1, 1,
                                parent, nullptr, GetModuleHandleW(nullptr), this));
  if (!window_) throw std::runtime_error("cannot create the map view");
}

MapViewWindow::~MapViewWindow() {
  // A bitmap can't be deleted while selected into a DC, and buffer_ is destroyed before bufferDc_,
  // so the DC first gets its own bitmap back.
  if (bufferDc_ && bufferDefault_) SelectObject(bufferDc_.Get(), bufferDefault_);
}

void MapViewWindow::Redraw() {
  stale_ = true;
  InvalidateRect(window_.Get(), nullptr, FALSE);
}

// Leaves stale_ alone: the next paint copies the bitmap over the old band and draws the new one,
// without drawing the map again.
void MapViewWindow::ShowBand(std::optional<RECT> band) {
  band_ = band;
  InvalidateRect(window_.Get(), nullptr, FALSE);
}

LRESULT CALLBACK MapViewWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* const self = WindowOwner<MapViewWindow>(window, message, lParam);
  // Messages sent during CreateWindowExW arrive before window_ is set and get the default
  // handling; view_ starts at 1 by 1, the size the window is created with.
  if (!self || !self->window_) return DefWindowProcW(window, message, wParam, lParam);
  return Guarded(window, [&] { return self->Handle(message, wParam, lParam); });
}

void MapViewWindow::EnsureBuffer() {
  RECT client{};
  GetClientRect(window_.Get(), &client);
  // At least 1 by 1, since a DIB section can't have a zero width or height.
  const SIZE size{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
  if (buffer_ && size.cx == bufferSize_.cx && size.cy == bufferSize_.cy) return;
  if (!bufferDc_) {
    const HDC screen = GetDC(window_.Get());
    bufferDc_.Reset(CreateCompatibleDC(screen));
    ReleaseDC(window_.Get(), screen);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  // A negative height makes the rows run from the top down.
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  platform::TBitmapHandle bitmap(CreateDIBSection(bufferDc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) throw std::runtime_error("no memory for the map view's picture");
  const HGDIOBJ previous = SelectObject(bufferDc_.Get(), bitmap.Get());
  // Only the first SelectObject returns the DC's own bitmap; later ones return the previous
  // buffer, which must not replace it.
  if (!bufferDefault_) bufferDefault_ = previous;
  buffer_ = std::move(bitmap);  // the old one is no longer selected
  bufferSize_ = size;
  // The new bitmap holds no map yet, so the Paint that called this draws it.
  stale_ = true;
}

void MapViewWindow::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_.Get(), &paint);
  // EndPaint has to follow BeginPaint even when EnsureBuffer or Draw throws, hence the destructor.
  struct EndPainting {
    HWND Window;
    PAINTSTRUCT* Paint;
    ~EndPainting() { EndPaint(Window, Paint); }
  } ending{window_.Get(), &paint};
  EnsureBuffer();
  if (stale_) {
    // Cleared before drawing, so that a Redraw called from within Draw still counts for the next
    // paint.
    stale_ = false;
    owner_.Draw(bufferDc_.Get(), view_);
  }
  BitBlt(dc, 0, 0, bufferSize_.cx, bufferSize_.cy, bufferDc_.Get(), 0, 0, SRCCOPY);
  if (band_) {
    RECT band = *band_;
    DrawFocusRect(dc, &band);
  }
}

LRESULT MapViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Nonzero tells Windows the background is done; erasing it before the BitBlt would flicker.
      return 1;
    case WM_SIZE:
      Resized(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_MOUSEMOVE:
      MouseMoved(DeviceOf(lParam), wParam);
      return 0;
    case WM_MOUSELEAVE:
      MouseLeft();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      LeftPressed(DeviceOf(lParam), wParam);
      return 0;
    case WM_LBUTTONUP:
      LeftReleased(DeviceOf(lParam), wParam);
      return 0;
    case WM_MBUTTONDOWN:
      PanStarted(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MBUTTONUP:
      PanEnded();
      return 0;
    case WM_CAPTURECHANGED:
      // Also ends a pan whose capture another window took, where no WM_MBUTTONUP may arrive.
      panFrom_.reset();
      return 0;
    case WM_RBUTTONUP:
      owner_.RightClick(DeviceOf(lParam));
      return 0;
    case WM_MOUSEWHEEL:
      WheelTurned(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    default:
      return DefWindowProcW(window_.Get(), message, wParam, lParam);
  }
}

void MapViewWindow::ShowMovedView() {
  owner_.ViewChanged();
  Redraw();
}

void MapViewWindow::Resized(int width, int height) {
  // An empty size keeps the last transform.
  if (width > 0 && height > 0) {
    view_.Resize(width, height);
    ShowMovedView();
  }
}

void MapViewWindow::MouseMoved(TPoint device, WPARAM keys) {
  if (!tracking_) {
    // A request yields one WM_MOUSELEAVE and then lapses, so MouseLeft clears tracking_ and the
    // next move asks again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_.Get(), 0};
    tracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (panFrom_) {
    view_.PanBy(device.X - panFrom_->x, device.Y - panFrom_->y);
    // Each move pans by the step since the last: from (100, 50) to (108, 47) is (8, -3), and the
    // next step counts from (108, 47).
    panFrom_ = POINT{device.X, device.Y};
    ShowMovedView();
  }
  owner_.CursorAt(device);
  owner_.MouseMoved(device, ShiftState(keys), (keys & MK_LBUTTON) != 0);
}

void MapViewWindow::MouseLeft() {
  tracking_ = false;
  owner_.CursorAt(std::nullopt);
}

void MapViewWindow::TakeMouse() {
  SetFocus(window_.Get());
  SetCapture(window_.Get());
}

void MapViewWindow::LeftPressed(TPoint device, WPARAM keys) {
  TakeMouse();
  owner_.LeftDown(device, ShiftState(keys));
}

void MapViewWindow::LeftReleased(TPoint device, WPARAM keys) {
  // During a pan the capture stays, so that the pan still gets moves outside the view.
  if (GetCapture() == window_.Get() && !panFrom_) ReleaseCapture();
  owner_.LeftUp(device, ShiftState(keys));
}

void MapViewWindow::PanStarted(POINT from) {
  TakeMouse();
  panFrom_ = from;
}

void MapViewWindow::PanEnded() {
  panFrom_.reset();
  if (GetCapture() == window_.Get()) ReleaseCapture();
}

void MapViewWindow::WheelTurned(POINT cursor, int delta) {
  ScreenToClient(window_.Get(), &cursor);
  // May be a fraction: a delta of 60 is half a notch and zooms by about 1.118, while -120 gives
  // 0.8, undoing one notch forward.
  const double notches = delta / static_cast<double>(WHEEL_DELTA);
  view_.ZoomAbout({static_cast<double>(cursor.x), static_cast<double>(cursor.y)},
                  std::pow(kWheelZoom, notches));
  ShowMovedView();
}

}  // namespace demo
