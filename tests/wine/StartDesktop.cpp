// Makes Wine start its desktop process, so that it starts inside the session set-up with
// its output going to the session's log rather than to the output of a test program.
#include <windows.h>

int main() { return GetDesktopWindow() ? 0 : 1; }
