// The Win32 names that the form layer's control wrappers use, for the layer's own sources.
// The Win32 build takes them from the system headers. The native build has no windows and so
// never sends a message; it gets the same names with the same values only so that every
// wrapper is one piece of code in both builds.
#pragma once

#include "platform/com.h"

#ifdef _WIN32

#include <commctrl.h>

#else

constexpr unsigned WM_SETTEXT = 0x000C;
constexpr unsigned WM_GETTEXT = 0x000D;
constexpr unsigned WM_GETTEXTLENGTH = 0x000E;
constexpr unsigned WM_USER = 0x0400;

constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0000000C;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr int EN_CHANGE = 0x0300;

constexpr DWORD BS_PUSHBUTTON = 0x00000000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
constexpr unsigned BM_GETCHECK = 0x00F0;
constexpr unsigned BM_SETCHECK = 0x00F1;
constexpr unsigned BST_UNCHECKED = 0x0000;
constexpr unsigned BST_CHECKED = 0x0001;
constexpr int BN_CLICKED = 0;

constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
constexpr unsigned UDM_SETBUDDY = WM_USER + 105;
constexpr unsigned UDM_SETRANGE32 = WM_USER + 111;
constexpr unsigned UDM_SETPOS32 = WM_USER + 113;
constexpr unsigned UDM_GETPOS32 = WM_USER + 114;

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr unsigned PBM_SETPOS = WM_USER + 2;
constexpr unsigned PBM_SETRANGE32 = WM_USER + 6;

#endif
