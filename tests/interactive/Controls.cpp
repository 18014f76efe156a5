/*
 * Works the controls of another process's windows through real mouse and key input, then polls
 * what the control shows until it matches. TypeInto, Tick and SetCountWithArrows return only once
 * the new state can be read back, and throw StepFailure when it does not come in time.
 * SaveThroughDialog builds on TypeInto and on the file name box found in the dialog. ClickButton
 * alone waits for nothing, so its callers wait for the effect.
 */
#include "tests/interactive/Controls.h"

#include "tests/interactive/Failure.h"
#include "tests/interactive/Input.h"
#include "tests/interactive/Windows.h"

namespace driver {

namespace {

std::string Shown(HWND window) { return "\"" + Utf8(TextOf(window)) + "\""; }

// A text that does not begin with a number, an empty one included, counts as 0.
int CountIn(HWND box) { return _wtoi(TextOf(box).c_str()); }

// The first edit box inside the window, at any depth.
HWND EditInside(HWND window) {
  // The search goes depth first: a child's whole subtree is looked through before its next
  // sibling.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == L"Edit") return child;
    if (const HWND inner = EditInside(child)) return inner;
  }
  return nullptr;
}

// The box of the dialog that takes the file name: the edit inside the file name's combo box of
// the newer dialog, or the plain edit box of the older one.
HWND FileNameBox(HWND dialog) {
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  if (const HWND combo = GetDlgItem(dialog, kFileNameCombo))
    if (const HWND edit = EditInside(combo)) return edit;
  if (const HWND edit = GetDlgItem(dialog, kFileNameEdit)) return edit;
  throw StepFailure("a file name box in the dialog " + Describe(dialog), "none");
}

}  // namespace

void TypeInto(HWND edit, const std::wstring& text) {
  Click(CentreOf(WindowRectOf(edit)));
  PressKeys({VK_END});
  PressKeys({VK_SHIFT, VK_HOME});  // what the box held is replaced by the typing
  TypeText(text);
  WaitUntil([&] { return TextOf(edit) == text; }, "the box to show the typed \"" + Utf8(text) + "\"",
            [&] { return Shown(edit); });
}

void Tick(HWND box) {
  if (SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    const RECT place = WindowRectOf(box);
    // The point lies 6 pixels in from the left edge at mid height, where a check box usually has
    // its square.
    Click({place.left + 6, (place.top + place.bottom) / 2});
  }
  WaitUntil([&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; },
            "the check box " + Shown(box) + " ticked after a click", [] { return std::string("it clear"); });
}

void SetCountWithArrows(HWND arrows, HWND box, int count) {
  const RECT place = WindowRectOf(arrows);
  const LONG x = (place.left + place.right) / 2;
  for (int clicks = 0; CountIn(box) != count; ++clicks) {
    // The bound turns a count that the arrows cannot reach into a failed step instead of an
    // endless loop.
    Expect(clicks < 2000, "the count " + std::to_string(count) + " set with the arrows", Shown(box));
    const int before = CountIn(box);
    const bool up = before < count;
    // The click lands a quarter of the height in from the top or bottom: arrows from y 100 to 120
    // are clicked at 105 for up and at 115 for down.
    Click(
        {x, up ? place.top + (place.bottom - place.top) / 4 : place.bottom - (place.bottom - place.top) / 4});
    // Each click must show before the next one, since the direction is chosen anew from the count
    // in the box.
    WaitUntil([&] { return CountIn(box) != before; },
              std::string("the count to go ") + (up ? "up" : "down") + " after a click on the arrow",
              [&] { return Shown(box); });
  }
}

void ClickButton(HWND button) { Click(CentreOf(WindowRectOf(button))); }

void SaveThroughDialog(DWORD processId, const std::wstring& title, const std::wstring& path) {
  const HWND dialog = WaitForTopLevel(processId, "the save dialog \"" + Utf8(title) + "\"", [&](HWND window) {
    return ClassOf(window) == L"#32770" && TextOf(window) == title;
  });
  TypeInto(FileNameBox(dialog), path);
  PressKeys({VK_RETURN});
  WaitForNoTopLevel(processId, "the save dialog closed after Enter",
                    [&](HWND window) { return window == dialog; });
}

}  // namespace driver
