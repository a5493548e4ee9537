// Bounded copy and append on UTF-16 text (the SWcs set). Capacities and
// counts are 16-bit units; the failure lines show the text as UTF-8.
#include "os_cosstring_internal.h"

using osstring::COsStringShown;
using osstring::OS_STRING_NOLIMIT;

osstring::COsStringShown::COsStringShown(const wchar_t* a_wszText)
{
    m_szText[0] = 0;
    if (!a_wszText)
    {
        SStrCpy(m_szText, sizeof(m_szText), "(null)");
        return;
    }
    // Building a log line must not change the caller's last error.
    DWORD dwError = GetLastError();
    // One UTF-16 unit never takes more than 3 UTF-8 bytes, so this many always fit.
    const int iMaxUnits = static_cast<int>((sizeof(m_szText) - 1) / 3);
    int iUnits = 0;
    while (iUnits < iMaxUnits && a_wszText[iUnits]) ++iUnits;
    // A cut between the halves of a surrogate pair would show a replacement character.
    if (a_wszText[iUnits] && iUnits > 0 && IS_HIGH_SURROGATE(a_wszText[iUnits - 1])) --iUnits;
    int iBytes = 0;
    if (iUnits > 0)
    {
        iBytes = WideCharToMultiByte(CP_UTF8, 0, a_wszText, iUnits, m_szText, static_cast<int>(sizeof(m_szText) - 1),
                                     nullptr, nullptr);
    }
    m_szText[iBytes > 0 ? iBytes : 0] = 0;
    SetLastError(dwError);
}

void SWcsCpy(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource)
{
    if (!osstring::CopyText(a_wszDest, a_lCapacity, a_wszSource, OS_STRING_NOLIMIT))
    {
        OSLOG(OS_LOG_WARNING, "SWcsCpy failed...<%s>", COsStringShown(a_wszSource).Text());
    }
}

void SWcsNcpy(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource, size_t a_sizetCount)
{
    if (!osstring::CopyTextN(a_wszDest, a_lCapacity, a_wszSource, a_sizetCount))
    {
        OSLOG(OS_LOG_WARNING, "SWcsNcpy failed...<%s>", COsStringShown(a_wszSource).Text());
    }
}

void SWcsCat(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource)
{
    if (!osstring::AppendText(a_wszDest, a_lCapacity, a_wszSource, OS_STRING_NOLIMIT))
    {
        OSLOG(OS_LOG_WARNING, "SWcsCat failed...<%s>", COsStringShown(a_wszSource).Text());
    }
}

// The counted append reports under the plain append's name.
void SWcsNcat(wchar_t* a_wszDest, int32_t a_lCapacity, const wchar_t* a_wszSource, size_t a_sizetCount)
{
    if (!osstring::AppendTextN(a_wszDest, a_lCapacity, a_wszSource, a_sizetCount))
    {
        OSLOG(OS_LOG_WARNING, "SWcsCat failed...<%s>", COsStringShown(a_wszSource).Text());
    }
}
