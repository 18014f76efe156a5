// What a person does with the mouse and the keyboard, as the system's input queue receives it
// (SendInput): the program under test cannot tell it from a real device.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string_view>

namespace driver {

enum class Button { Left, Right, Middle };

// Moves the pointer to a point of the screen; it lands on that very pixel.
void MoveMouseTo(POINT screen);
void PressButton(Button button);
void ReleaseButton(Button button);
void Click(POINT screen, Button button = Button::Left);
// Press at `from`, move there in small steps, release at `to`.
void Drag(POINT from, POINT to, Button button);
// Wheel notches at the pointer: positive away from the user (zoom in, by convention).
void TurnWheel(int notches);

// Presses the keys in order and releases them in reverse: {VK_CONTROL, 'Z'}, {VK_MENU, VK_F4}.
void PressKeys(std::initializer_list<WORD> keys);
// Types the text key by key, with Shift where the keyboard layout needs it; characters that no
// key of the layout gives come as Unicode key input.
void TypeText(std::wstring_view text);

}  // namespace driver
