// ApplyDialogFont on a real dialog. CTest runs this program under xvfb-run,
// once per user language (set through the Unix locale), and names that
// language in OSTEST_USER_LANGID.
#include "language_font.h"
#include "test_language_env.h"
#include "test_language_font.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// ExpectedFont describes what ApplyDialogFont should leave on the children for one primary
// language. When m_bCreated is false, each child must keep the font it had, and the face and
// charset are not read.
struct ExpectedFont
{
    bool m_bCreated;
    std::string m_strFace;
    BYTE m_byCharSet;
};

// By the primary language of the user.
const std::map<int, ExpectedFont> s_aexpected = {
    {LANG_ENGLISH, {false, "", 0}},
    {LANG_JAPANESE, {true, "MS UI Gothic", SHIFTJIS_CHARSET}},
    {LANG_CHINESE, {true, "MingLiU", DEFAULT_CHARSET}},
};

// Returns TRUE only for WM_INITDIALOG, so the dialog manager sets the default focus. Every other
// message gets FALSE and its default handling.
INT_PTR CALLBACK DialogProc(HWND, UINT a_uMessage, WPARAM, LPARAM)
{
    return a_uMessage == WM_INITDIALOG;
}

// Appends each handle into the vector passed as the LPARAM. Returning TRUE keeps EnumChildWindows
// going, so descendants at every depth are gathered, not just direct children.
BOOL CALLBACK CollectChild(HWND a_hwnd, LPARAM a_lparam)
{
    reinterpret_cast<std::vector<HWND>*>(a_lparam)->push_back(a_hwnd);
    return TRUE;
}

HFONT FontOf(HWND a_hwnd)
{
    // WM_GETFONT answers null for a window that draws with the system font, so two children can
    // match at null.
    return reinterpret_cast<HFONT>(SendMessageA(a_hwnd, WM_GETFONT, 0, 0));
}

class DialogFont : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog comes from resource IDD_LANGUAGE_FONT in this executable and has no owner. A
        // failure here ends the test in SetUp, and TearDown destroys only a dialog that exists.
        m_hdlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LANGUAGE_FONT), nullptr,
                                    DialogProc, 0);
        ASSERT_NE(nullptr, m_hdlg) << "CreateDialogParam failed, error " << GetLastError();
        EnumChildWindows(m_hdlg, CollectChild, reinterpret_cast<LPARAM>(&m_ahwndChildren));
        // The resource holds exactly three controls. The font test relies on child 0 existing as
        // the reference handle.
        ASSERT_EQ(3u, m_ahwndChildren.size());
        // The dialog's own font is taken before any test acts, so later checks can prove
        // ApplyDialogFont left the dialog itself alone.
        m_hfontDialog = FontOf(m_hdlg);
    }

    void TearDown() override
    {
        if (m_hdlg) DestroyWindow(m_hdlg);
    }

    // Vertical pixels per logical inch of the dialog's device context, from which the expected
    // lfHeight is derived.
    int DialogPixelsPerInch() const
    {
        HDC hdc = GetDC(m_hdlg);
        const int iDpi = GetDeviceCaps(hdc, LOGPIXELSY);
        ReleaseDC(m_hdlg, hdc);
        return iDpi;
    }

    HWND m_hdlg = nullptr;
    std::vector<HWND> m_ahwndChildren;
    HFONT m_hfontDialog = nullptr;
};
}  // namespace

// Guards the other tests: without it, a locale that never reached Wine would test the wrong row of
// s_aexpected.
TEST_F(DialogFont, RunsUnderTheRequestedUserLanguage)
{
    ASSERT_EQ(ostest::ExpectedNumber("OSTEST_USER_LANGID"), static_cast<int>(GetUserDefaultLangID()))
        << "the locale of this run did not reach Wine";
}

TEST_F(DialogFont, GivesEveryChildTheFontOfTheUserLanguage)
{
    // Only the primary language chooses the row, so every Japanese sublanguage shares one
    // expectation. A primary language with no row fails here instead of passing quietly.
    auto it = s_aexpected.find(PRIMARYLANGID(GetUserDefaultLangID()));
    ASSERT_NE(s_aexpected.end(), it) << "no font expectation for user language " << GetUserDefaultLangID();
    const ExpectedFont& expected = it->second;

    std::vector<HFONT> ahfontBefore;
    // Each child is later compared with its own font from before the call.
    for (HWND hwnd : m_ahwndChildren) ahfontBefore.push_back(FontOf(hwnd));

    EXPECT_EQ(1, ApplyDialogFont(m_hdlg));   // what ReleaseDC reports for a released common DC
    EXPECT_EQ(m_hfontDialog, FontOf(m_hdlg)) << "only the children change";

    for (size_t i = 0; i < m_ahwndChildren.size(); ++i)
    {
        HFONT hfont = FontOf(m_ahwndChildren[i]);
        if (!expected.m_bCreated)
        {
            EXPECT_EQ(ahfontBefore[i], hfont) << "child " << i;
            continue;
        }
        // ASSERT ends the test at the first child that kept its old font, since the checks below
        // would then read the wrong LOGFONT.
        ASSERT_NE(ahfontBefore[i], hfont) << "child " << i;
        // The children must share one HFONT handle, not merely equal fonts.
        EXPECT_EQ(FontOf(m_ahwndChildren[0]), hfont) << "one font for all children";
        LOGFONTA logfont;
        ASSERT_EQ(static_cast<int>(sizeof(logfont)), GetObjectA(hfont, sizeof(logfont), &logfont));
        EXPECT_EQ(expected.m_strFace, std::string(logfont.lfFaceName));
        EXPECT_EQ(expected.m_byCharSet, logfont.lfCharSet);
        // Nine points in pixels, negative so it gives the character height rather than the cell
        // height. At 96 dpi, MulDiv(9, 96, 72) is 12, so lfHeight must be -12.
        EXPECT_EQ(-MulDiv(9, DialogPixelsPerInch(), 72), logfont.lfHeight);
        EXPECT_EQ(FW_NORMAL, logfont.lfWeight);
        // Everything else is left to the font mapper.
        EXPECT_EQ(0, logfont.lfWidth | logfont.lfEscapement | logfont.lfOrientation);
        EXPECT_EQ(0, logfont.lfItalic | logfont.lfUnderline | logfont.lfStrikeOut | logfont.lfOutPrecision |
                         logfont.lfClipPrecision | logfont.lfQuality | logfont.lfPitchAndFamily);
    }
}

// A null window would mean the screen and every top-level window of the
// desktop; a destroyed one has no device context. Neither gets a font.
TEST_F(DialogFont, DoesNothingWithoutAWindow)
{
    // A window created and destroyed at once leaves a handle that no longer names any window.
    HWND hwndGone = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hwndGone);
    DestroyWindow(hwndGone);

    for (HWND hwnd : {static_cast<HWND>(nullptr), hwndGone})
    {
        EXPECT_EQ(0, ApplyDialogFont(hwnd)) << hwnd;
        // Neither call may touch the real dialog's font.
        EXPECT_EQ(m_hfontDialog, FontOf(m_hdlg)) << hwnd;
    }
}
