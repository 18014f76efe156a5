// The move operation and its window.
#pragma once

// Opens a new move window over the current selection.
void ShowMoveWindow();
