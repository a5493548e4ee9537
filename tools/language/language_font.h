// Dialog fonts for users whose language needs a font of its own script.
#pragma once

#include <windows.h>

// Gives every child window of a_hwnd a 9-point font when the user's language
// is Chinese or Japanese. Returns the result of ReleaseDC, or 0 when there is
// no window or no device context.
int ApplyDialogFont(HWND a_hwnd);

// EnumChildWindows callback of ApplyDialogFont: sets the font a_lparamFont
// (an HFONT) on one child and redraws it; always goes on with the next child.
BOOL CALLBACK SetChildFont(HWND a_hwndChild, LPARAM a_lparamFont);
