/*
 * Shows the map from a memory bitmap and passes mouse input on to the owner. Messages enter at
 * Procedure, which runs Handle inside the exception guard. Handle changes view_ for resizing,
 * panning and the wheel, then calls ViewChanged and Redraw, which marks the bitmap stale and
 * invalidates the window. The next WM_PAINT has EnsureBuffer match the bitmap to the client area,
 * asks the owner to draw into it if it is stale, and copies it to the window.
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

TPoint DeviceOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

// The values are bits and add up: Shift with the left button gives 1 | 8 = 9.
std::int32_t ShiftState(WPARAM keys) {
  // ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle.
  std::int32_t shift = 0;
  if (keys & MK_SHIFT) shift |= kShiftHeld;
  // The key flags of a mouse message have no bit for Alt, so its state is asked for; a negative
  // result means that the key is down.
  if (GetKeyState(VK_MENU) < 0) shift |= 2;
  if (keys & MK_CONTROL) shift |= 4;
  if (keys & MK_LBUTTON) shift |= 8;
  if (keys & MK_RBUTTON) shift |= 16;
  if (keys & MK_MBUTTON) shift |= 32;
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
  // The window starts at 1 by 1 pixel, matching view_, until it is given a size. `this` travels as
  // the creation parameter.
  window_.Reset(CreateWindowExW(0, kClassName, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 1, 1,
                                parent, nullptr, GetModuleHandleW(nullptr), this));
  if (!window_) throw std::runtime_error("cannot create the map view");
}

MapViewWindow::~MapViewWindow() {
  // A bitmap cannot be deleted while it is selected into a device context, and buffer_ is
  // destroyed before bufferDc_, so the context's first bitmap goes back in here.
  if (bufferDc_ && bufferDefault_) SelectObject(bufferDc_.Get(), bufferDefault_);
}

void MapViewWindow::Redraw() {
  stale_ = true;
  InvalidateRect(window_.Get(), nullptr, FALSE);
}

void MapViewWindow::ShowBand(std::optional<RECT> band) {
  // stale_ stays as it is: moving the band costs a copy of the bitmap, not a new drawing of the
  // map.
  band_ = band;
  InvalidateRect(window_.Get(), nullptr, FALSE);
}

LRESULT CALLBACK MapViewWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* const self = WindowOwner<MapViewWindow>(window, message, lParam);
  // window_ is still empty while CreateWindowExW runs, so messages sent during creation get the
  // default handling.
  if (!self || !self->window_) return DefWindowProcW(window, message, wParam, lParam);
  return Guarded(window, [&] { return self->Handle(message, wParam, lParam); });
}

// The new bitmap is complete before the old one is given up, so a failure here leaves the old
// buffer and its size in place and the next paint tries again.
void MapViewWindow::EnsureBuffer() {
  RECT client{};
  GetClientRect(window_.Get(), &client);
  // A bitmap needs at least one pixel each way, even when the client area is empty.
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
  // A negative height orders the rows from the top down.
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  platform::TBitmapHandle bitmap(CreateDIBSection(bufferDc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) throw std::runtime_error("no memory for the map view's picture");
  const HGDIOBJ previous = SelectObject(bufferDc_.Get(), bitmap.Get());
  // Only the first call returns the context's own bitmap; later ones return the previous buffer,
  // which must not be kept.
  if (!bufferDefault_) bufferDefault_ = previous;
  buffer_ = std::move(bitmap);  // the old one is no longer selected
  bufferSize_ = size;
  stale_ = true;
}

void MapViewWindow::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_.Get(), &paint);
  // The destructor pairs EndPaint with BeginPaint even when EnsureBuffer or Draw throws.
  struct EndPainting {
    HWND Window;
    PAINTSTRUCT* Paint;
    ~EndPainting() { EndPaint(Window, Paint); }
  } ending{window_.Get(), &paint};
  EnsureBuffer();
  if (stale_) {
    // Cleared before drawing, so a Draw that throws is not repeated, with its message box, at each
    // repaint; the next Redraw tries again.
    stale_ = false;
    owner_.Draw(bufferDc_.Get(), view_);
  }
  BitBlt(dc, 0, 0, bufferSize_.cx, bufferSize_.cy, bufferDc_.Get(), 0, 0, SRCCOPY);
  if (band_) {
    RECT band = *band_;
    // DrawFocusRect inverts pixels, so the band goes onto the window after the copy and never into
    // the buffer; the next copy wipes it out.
    DrawFocusRect(dc, &band);
  }
}

LRESULT MapViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = window_.Get();
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased: Paint covers the whole client area, and erasing first
      // would flicker.
      return 1;
    case WM_SIZE:
      if (LOWORD(lParam) > 0 && HIWORD(lParam) > 0) {
        view_.Resize(LOWORD(lParam), HIWORD(lParam));
        owner_.ViewChanged();
        Redraw();
      }
      return 0;
    case WM_MOUSEMOVE: {
      if (!tracking_) {
        // Windows reports the mouse leaving once per request, so WM_MOUSELEAVE clears tracking_
        // and the next move asks again.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        tracking_ = TrackMouseEvent(&track) != FALSE;
      }
      const TPoint device = DeviceOf(lParam);
      if (panFrom_) {
        view_.PanBy(device.X - panFrom_->x, device.Y - panFrom_->y);
        // Each step is measured from the last point, not from where the pan began, since PanBy
        // adds to the current origin.
        panFrom_ = POINT{device.X, device.Y};
        owner_.ViewChanged();
        Redraw();
      }
      owner_.CursorAt(device);
      owner_.MouseMoved(device, ShiftState(wParam), (wParam & MK_LBUTTON) != 0);
      return 0;
    }
    case WM_MOUSELEAVE:
      tracking_ = false;
      owner_.CursorAt(std::nullopt);
      return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; it counts as an
    // ordinary press, so each release has its press.
    case WM_LBUTTONDBLCLK:
      SetFocus(window);
      SetCapture(window);
      owner_.LeftDown(DeviceOf(lParam), ShiftState(wParam));
      return 0;
    case WM_LBUTTONUP:
      // A pan under way still needs the capture, so it is kept until the middle button goes up.
      if (GetCapture() == window && !panFrom_) ReleaseCapture();
      owner_.LeftUp(DeviceOf(lParam), ShiftState(wParam));
      return 0;
    case WM_MBUTTONDOWN:
      SetFocus(window);
      SetCapture(window);
      panFrom_ = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      return 0;
    case WM_MBUTTONUP:
      panFrom_.reset();
      if (GetCapture() == window) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      // Another window may take the capture, and the middle button's release would then not arrive
      // here; the pan ends now.
      panFrom_.reset();
      return 0;
    case WM_RBUTTONUP:
      owner_.RightClick(DeviceOf(lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      POINT cursor{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
      ScreenToClient(window, &cursor);
      const double notches = GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA);
      // The power makes notches multiply: a delta of -240 is -2 notches, a factor of 1.25^-2 =
      // 0.64.
      view_.ZoomAbout({static_cast<double>(cursor.x), static_cast<double>(cursor.y)},
                      std::pow(kWheelZoom, notches));
      owner_.ViewChanged();
      Redraw();
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace demo
