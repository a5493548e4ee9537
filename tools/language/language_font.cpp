#include "language_font.h"

namespace
{
const int s_iPointSize = 9;
const int s_iPointsPerInch = 72;

struct DialogFace
{
    const char* m_szFace;
    BYTE m_byCharSet;
};

// Only Chinese and Japanese get a font of their own; every other language
// keeps the dialog's font.
bool ChooseFace(LANGID a_langid, DialogFace& a_face)
{
    switch (PRIMARYLANGID(a_langid))
    {
    case LANG_CHINESE: a_face = {"MingLiU", DEFAULT_CHARSET}; return true;
    case LANG_JAPANESE: a_face = {"MS UI Gothic", SHIFTJIS_CHARSET}; return true;
    default: return false;
    }
}

// 9 points at the device's vertical resolution; every other field stays 0
// so that the font mapper decides.
HFONT CreateDialogFont(HDC a_hdc, const DialogFace& a_face)
{
    LOGFONTA logfont = {};
    logfont.lfHeight = -MulDiv(s_iPointSize, GetDeviceCaps(a_hdc, LOGPIXELSY), s_iPointsPerInch);
    logfont.lfWeight = FW_NORMAL;
    logfont.lfCharSet = a_face.m_byCharSet;
    lstrcpynA(logfont.lfFaceName, a_face.m_szFace, LF_FACESIZE);
    return CreateFontIndirectA(&logfont);
}
}  // namespace

BOOL CALLBACK SetChildFont(HWND a_hwndChild, LPARAM a_lparamFont)
{
    SendMessageA(a_hwndChild, WM_SETFONT, static_cast<WPARAM>(a_lparamFont), TRUE);
    return TRUE;
}

int ApplyDialogFont(HWND a_hwnd)
{
    // GetDC(NULL) would give the screen and EnumChildWindows(NULL) every
    // top-level window of the desktop, other programs' included: a dialog
    // font is only ever applied below a real window.
    if (!a_hwnd) return 0;
    HDC hdc = GetDC(a_hwnd);
    if (!hdc) return 0;
    DialogFace face = {};
    if (ChooseFace(GetUserDefaultLangID(), face))
    {
        // The children keep using the font for the rest of their life: it is never deleted.
        HFONT hfont = CreateDialogFont(hdc, face);
        if (hfont) EnumChildWindows(a_hwnd, SetChildFont, reinterpret_cast<LPARAM>(hfont));
    }
    return ReleaseDC(a_hwnd, hdc);
}
