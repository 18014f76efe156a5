/*
 * Turns gestures into SendInput events, each batch of which goes through Send, where a refused
 * event fails the step. Pointer moves are absolute and confirmed by reading the cursor back, so a
 * button goes down only after the pointer has arrived. Clicks and drags are built from those moves
 * and single button events, and typing is built from key chords or Unicode input. Nothing here
 * looks at the receiving program, so callers must wait for its reaction themselves.
 */
#include "tests/interactive/Input.h"

#include <string>
#include <vector>

#include "tests/interactive/Failure.h"

namespace driver {

namespace {

// The events of one call enter the input queue as an unbroken run, which keeps a key chord
// together.
void Send(std::vector<INPUT> inputs) {
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Expect(sent == inputs.size(), "the system to take " + std::to_string(inputs.size()) + " input events",
         std::to_string(sent) + " taken (error " + std::to_string(GetLastError()) + ")");
  // The other program handles the events in its own time; a short pause keeps their order
  // plausible for a person (a double click is not made of two clicks).
  Sleep(15);
}

INPUT MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return input;
}

// Keys that sit in the extended block of the keyboard, not on the numeric pad.
bool IsExtended(WORD key) {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
    case VK_RMENU:
    case VK_RCONTROL:
      return true;
    default:
      return false;
  }
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  // The scan code goes along with the virtual key, as a real keyboard would supply it.
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtended(key) ? KEYEVENTF_EXTENDEDKEY : 0);
  return input;
}

INPUT UnicodeInput(wchar_t c, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  // With KEYEVENTF_UNICODE the character travels in the scan code field and the virtual key stays
  // 0.
  input.ki.wScan = c;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return input;
}

DWORD ButtonFlag(Button button, bool up) {
  switch (button) {
    case Button::Left:
      return up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    case Button::Right:
      return up ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_RIGHTDOWN;
    default:
      return up ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_MIDDLEDOWN;
  }
}

// The normalised absolute coordinate (0 to 65535 across the screen) of a pixel, aimed at the
// middle of its span so that either rounding of the system lands on it.
LONG Normalised(LONG pixel, int screenSize) {
  // The product is 64 bits wide because a LONG would overflow from pixel 32768 on. Pixel 100 of
  // 1920 gives 6586368 / 1920 = 3430, which maps back to 100.49 and so to pixel 100, whether cut
  // or rounded.
  return static_cast<LONG>((pixel * 65536LL + 32768) / screenSize);
}

std::string Text(POINT p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

}  // namespace

void MoveMouseTo(POINT screen) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  Send({MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Normalised(screen.x, width),
                   Normalised(screen.y, height))});
  POINT at{};
  // The last position read stays in `at` for the failure message.
  const bool landed =
      HoldsWithin([&] { return GetCursorPos(&at) && at.x == screen.x && at.y == screen.y; }, Seconds(2));
  Expect(landed, "the pointer at " + Text(screen), "it at " + Text(at));
}

void PressButton(Button button) { Send({MouseInput(ButtonFlag(button, false))}); }
void ReleaseButton(Button button) { Send({MouseInput(ButtonFlag(button, true))}); }

void Click(POINT screen, Button button) {
  MoveMouseTo(screen);
  PressButton(button);
  ReleaseButton(button);
}

void Drag(POINT from, POINT to, Button button) {
  MoveMouseTo(from);
  PressButton(button);
  constexpr int kSteps = 12;
  // Multiplying before dividing makes the last step land exactly on `to`: from 100 to 105, step 5
  // gives 102 and step 12 gives 105.
  for (int step = 1; step <= kSteps; ++step)
    MoveMouseTo({from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps});
  ReleaseButton(button);
}

void TurnWheel(int notches) {
  // A negative turn passes through the unsigned field as its two's complement, which the system
  // reads as signed again.
  Send({MouseInput(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(notches * WHEEL_DELTA))});
}

void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) inputs.push_back(KeyInput(key, false));
  // {VK_CONTROL, 'Z'} becomes Ctrl down, Z down, Z up, Ctrl up, so the modifier is held for the
  // whole stroke of the other key.
  for (auto key = keys.end(); key != keys.begin();) inputs.push_back(KeyInput(*--key, true));
  Send(inputs);
}

void TypeText(std::wstring_view text) {
  for (const wchar_t c : text) {
    const SHORT scan = VkKeyScanW(c);
    const WORD key = LOBYTE(scan);
    const BYTE shifts = HIBYTE(scan);
    // VkKeyScanW gives -1 when no key has the character. In the high byte, bit 0 is Shift; a
    // character that needs Ctrl or Alt as well is sent as Unicode, so that it cannot act as a
    // shortcut.
    if (scan == -1 || (shifts & ~1) != 0) {
      Send({UnicodeInput(c, false), UnicodeInput(c, true)});
    } else if (shifts & 1) {
      PressKeys({VK_SHIFT, key});
    } else {
      PressKeys({key});
    }
  }
}

}  // namespace driver
