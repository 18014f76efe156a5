// The rotate operation and its window.
#pragma once

// Opens a new rotate window over the current selection.
void ShowRotateWindow();
