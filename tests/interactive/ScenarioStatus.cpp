// The frame maximised and restored through its caption's button: the status bar's parts and
// grip follow the new width, the whole map stays in view (refitted), and the coordinates shown
// are short.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"
#include "tests/interactive/Scenario.h"

namespace driver {

namespace {

// The caption's maximise (or restore) button, found as the frame's hit test names it.
POINT MaximiseButton(HWND frame) {
  const RECT outer = WindowRectOf(frame);
  for (int y = outer.top + 2; y < outer.top + 40; y += 2)
    for (int x = outer.right - 2; x > outer.right - 200; x -= 2)
      if (SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTMAXBUTTON) return {x, y};
  throw StepFailure("a maximise button on the frame's caption", Describe(frame));
}

// The status bar's parts: their right edges, and the last one's rectangle, in its client.
struct StatusParts {
  int Count = 0;
  RECT Last{};
};

StatusParts PartsOf(HANDLE process, HWND status) {
  StatusParts parts;
  RemoteBuffer rights(process, 16 * sizeof(int));
  parts.Count = static_cast<int>(SendMessageW(status, SB_GETPARTS, 16, rights.Address()));
  RemoteBuffer rect(process, sizeof(RECT));
  SendMessageW(status, SB_GETRECT, parts.Count - 1, rect.Address());
  rect.Read(&parts.Last, sizeof parts.Last);
  return parts;
}

std::string Rect(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
         ", " + std::to_string(r.bottom) + ")";
}

}  // namespace

void VillageScenario::MaximiseAndRestore() {
  Step("maximised and restored by the caption's button: the grip at the right edge, the whole map in view",
       [&] {
         const HWND frame = window_->Frame();
         const HWND status = FindWindowExW(frame, nullptr, L"msctls_statusbar32", nullptr);
         Expect(status != nullptr, "a status bar in the frame", Describe(frame));
         window_->BringToFront();
         const ViewMapping before = window_->Calibrate();
         RECT viewBefore{};
         GetClientRect(window_->View(), &viewBefore);
         const auto check = [&](bool maximised) {
           const char* state = maximised ? "maximised" : "restored";
           WaitUntil([&] { return (IsZoomed(frame) != FALSE) == maximised; },
                     std::string("the frame ") + state, [&] { return Describe(frame); });
           RECT client{}, bar{};
           WaitUntil(
               [&] {
                 GetClientRect(frame, &client);
                 GetClientRect(status, &bar);
                 const StatusParts parts = PartsOf(window_->Process(), status);
                 return bar.right == client.right && parts.Count == 4 && parts.Last.right >= bar.right - 24 &&
                        parts.Last.left < parts.Last.right;
               },
               std::string("the status bar as wide as the ") + state +
                   " frame, its last part (the grip's) at its right",
               [&] {
                 const StatusParts parts = PartsOf(window_->Process(), status);
                 return "a bar of " + std::to_string(bar.right) + " pixels in a client of " +
                        std::to_string(client.right) + ", " + std::to_string(parts.Count) +
                        " parts, the last at " + Rect(parts.Last);
               });
           // The whole map, which was in view before, still is: the view fitted to it again.
           const ViewMapping after = window_->Calibrate();
           RECT view{};
           GetClientRect(window_->View(), &view);
           for (const POINT corner : {POINT{0, 0}, POINT{viewBefore.right, viewBefore.bottom}}) {
             const POINT at = after.ToClient(before.ToMap(corner));
             Expect(at.x >= -1 && at.y >= -1 && at.x <= view.right + 1 && at.y <= view.bottom + 1,
                    std::string("the map shown before in view ") + state,
                    Describe(before.ToMap(corner)) + " at (" + std::to_string(at.x) + ", " +
                        std::to_string(at.y) + ")");
           }
           const double grown =
               std::min(double(view.right) / viewBefore.right, double(view.bottom) / viewBefore.bottom);
           // Fitted again: larger in a larger view, as it was in the view of the first size.
           const bool fitted = grown > 1.02 ? after.PixelSize() < before.PixelSize() * 0.99
                                            : std::fabs(after.PixelSize() / before.PixelSize() - 1) < 0.01;
           Expect(fitted, std::string("the map fitted to the ") + state + " view",
                  "a pixel of " + std::to_string(after.PixelSize()) + " after " +
                      std::to_string(before.PixelSize()));
           const std::wstring shown = window_->StatusPart(0);
           Expect(shown.size() <= 2 * 20 + 7, "short coordinates", "\"" + Utf8(shown) + "\"");
         };
         Click(MaximiseButton(frame));
         check(true);
         Click(MaximiseButton(frame));
         check(false);
       });
}

}  // namespace driver
