// The map view: a child window of class RefhostMapView that shows the map double-buffered
// (drawn into a memory bitmap, shown in one BitBlt) and turns the mouse into what its owner
// does with it. Its client coordinates are the device coordinates of the host's map view.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "demo/interactive/ViewGeometry.h"
#include "host/M2Records.h"
#include "platform/Handle.h"

namespace demo {

// What the map view's user does, for the window that owns the view.
class MapViewOwner {
 public:
  virtual ~MapViewOwner() = default;
  // The view's transform changed (pan, zoom, resize).
  virtual void ViewChanged() = 0;
  // The cursor is at a device point, or left the view.
  virtual void CursorAt(std::optional<TPoint> device) = 0;
  // Left button: down, moves while down or not, up; `shift` in the host's encoding.
  virtual void LeftDown(TPoint device, std::int32_t shift) = 0;
  virtual void MouseMoved(TPoint device, std::int32_t shift, bool leftDown) = 0;
  virtual void LeftUp(TPoint device, std::int32_t shift) = 0;
  virtual void RightClick(TPoint device) = 0;
  // Draws the map into the back buffer.
  virtual void Draw(HDC dc, const ViewGeometry& view) = 0;
};

// The host's encoding of the keys and buttons held with a mouse event.
std::int32_t ShiftState(WPARAM keys);
inline constexpr std::int32_t kShiftHeld = 1;

class MapViewWindow {
 public:
  MapViewWindow(HWND parent, MapViewOwner& owner);
  ~MapViewWindow();
  MapViewWindow(const MapViewWindow&) = delete;
  MapViewWindow& operator=(const MapViewWindow&) = delete;

  HWND Handle() const { return window_.Get(); }
  ViewGeometry& View() { return view_; }
  const ViewGeometry& View() const { return view_; }

  // The map is to be drawn again (it, the selection or the view changed).
  void Redraw();
  // A rubber band between two device points, drawn over the map; none to take it away.
  void ShowBand(std::optional<RECT> band);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The handlers of the messages; `keys` is the wParam of a mouse message.
  void Paint();
  void Resized(int width, int height);
  void MouseMoved(TPoint device, WPARAM keys);
  void MouseLeft();
  void LeftPressed(TPoint device, WPARAM keys);
  void LeftReleased(TPoint device, WPARAM keys);
  void PanStarted(POINT from);
  void PanEnded();
  void WheelTurned(POINT cursor, int delta);  // the cursor in screen coordinates
  // The focus and the mouse captured for a press.
  void TakeMouse();
  // The transform changed: the owner told and the map drawn again.
  void ShowMovedView();

  void EnsureBuffer();

  MapViewOwner& owner_;
  ViewGeometry view_{1, 1};
  platform::TMemoryDCHandle bufferDc_;
  platform::TBitmapHandle buffer_;
  HGDIOBJ bufferDefault_ = nullptr;
  SIZE bufferSize_{};
  bool stale_ = true;
  std::optional<RECT> band_;
  std::optional<POINT> panFrom_;
  bool tracking_ = false;
  platform::TWindowHandle window_;  // last: destroyed first
};

}  // namespace demo
