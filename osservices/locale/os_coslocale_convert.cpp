// Text conversions between narrow text in the current language's code page,
// UTF-16 and UTF-8, and the two pass-through copies.
//
// Every conversion converts the whole source with its terminator and returns
// the units written including the terminator, or 0 after its one log line.
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Narrow <-> UTF-8 goes through UTF-16 in one of these, one per direction, so
// that the two directions never wait for each other.
wchar_t s_awcStageToUtf8[OS_LOCALE_STAGINGSIZE];
OsSpinWord s_lStageToUtf8Lock = 0;
wchar_t s_awcStageFromUtf8[OS_LOCALE_STAGINGSIZE];
OsSpinWord s_lStageFromUtf8Lock = 0;

const char* TextOf(const char* a_szText)
{
    return a_szText ? a_szText : "";
}

const wchar_t* TextOf(const wchar_t* a_wszText)
{
    return a_wszText ? a_wszText : L"";
}

// The room of conversions that keep one unit of the capacity in reserve.
int32_t RoomLessOne(int32_t a_lCapacity)
{
    return a_lCapacity > 0 ? a_lCapacity - 1 : 0;
}

// A room below 1 is a failure: with 0 the Windows calls write nothing and
// return the size they would need, which callers would take for success.
int32_t ToUnicode(UINT a_uiCodePage, const char* a_szSource, wchar_t* a_wszDest, int32_t a_lRoom)
{
    if (!a_szSource || !a_wszDest || a_lRoom < 1) return 0;
    return MultiByteToWideChar(a_uiCodePage, 0, a_szSource, -1, a_wszDest, a_lRoom);
}

int32_t FromUnicode(UINT a_uiCodePage, const wchar_t* a_wszSource, char* a_szDest, int32_t a_lRoom)
{
    if (!a_wszSource || !a_szDest || a_lRoom < 1) return 0;
    return WideCharToMultiByte(a_uiCodePage, 0, a_wszSource, -1, a_szDest, a_lRoom, nullptr, nullptr);
}

// Source -> staging buffer -> destination. The staging buffer bounds the
// intermediate text whatever the caller's capacity; a failed first step stops
// here, as its partial output need not be terminated.
int32_t ConvertStaged(UINT a_uiFromCodePage, const char* a_szSource, wchar_t* a_awcStage, int32_t a_lStageRoom,
                      UINT a_uiToCodePage, char* a_szDest, int32_t a_lCapacity)
{
    a_awcStage[0] = 0;
    if (a_lStageRoom > OS_LOCALE_STAGINGSIZE) a_lStageRoom = OS_LOCALE_STAGINGSIZE;
    if (!ToUnicode(a_uiFromCodePage, a_szSource, a_awcStage, a_lStageRoom)) return 0;
    return FromUnicode(a_uiToCodePage, a_awcStage, a_szDest, RoomLessOne(a_lCapacity));
}

// Bounded copy; the length of what was copied, terminator included.
int32_t CopyNarrow(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    if (!a_szDest || !a_szSource || a_lCapacity < 1) return 0;
    SStrCpy(a_szDest, a_lCapacity, a_szSource);
    return static_cast<int32_t>(strlen(a_szDest)) + 1;
}
}  // namespace

int32_t COsLocale::CopyUnicodeFromString(wchar_t* a_wszDest, int32_t a_lCapacity, const char* a_szSource) const
{
    int32_t lUnits = ToUnicode(static_cast<UINT>(GetCodePage()), a_szSource, a_wszDest, a_lCapacity);
    if (!lUnits) OSLOG(OS_LOG_ERROR, "CopyUnicodeFromString failed <%s>", TextOf(a_szSource));
    return lUnits;
}

int32_t COsLocale::CopyStringFromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource) const
{
    int32_t lBytes = FromUnicode(static_cast<UINT>(GetCodePage()), a_wszSource, a_szDest, a_lCapacity);
    // The source is UTF-16: it is logged as wide text.
    if (!lBytes) OSLOG(OS_LOG_ERROR, "CopyStringFromUnicode failed <%S>", TextOf(a_wszSource));
    return lBytes;
}

int32_t COsLocale::CopyMultibyteFromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource) const
{
    int32_t lBytes = FromUnicode(static_cast<UINT>(GetCodePage()), a_wszSource, a_szDest, RoomLessOne(a_lCapacity));
    if (!lBytes) OSLOG(OS_LOG_WARNING, "CopyMultibyteFromUnicode failed <%S>", TextOf(a_wszSource));
    return lBytes;
}

int32_t COsLocale::CopyUnicodeFromMultibyte(wchar_t* a_wszDest, int32_t a_lBytes, const char* a_szSource) const
{
    // The capacity counts bytes: half as many UTF-16 units fit.
    int32_t lRoom = a_lBytes > 0 ? a_lBytes / 2 : 0;
    int32_t lUnits = ToUnicode(static_cast<UINT>(GetCodePage()), a_szSource, a_wszDest, lRoom);
    // "%s" prints narrow text exactly as "%hs" does; GCC's format check rejects "%hs".
    if (!lUnits) OSLOG(OS_LOG_WARNING, "CopyUnicodeFromMultibyte failed <%s>", TextOf(a_szSource));
    return lUnits;
}

// The path pair: a path buffer of 260 units holds 259 characters and the
// terminator, so the whole capacity is the room. Keeping one unit in reserve
// here refused valid 259-character paths that every other path buffer holds.
int32_t COsLocale::CopyStringFromUtf8(wchar_t* a_wszDest, int32_t a_lCapacity, const char* a_szSource)
{
    int32_t lUnits = ToUnicode(CP_UTF8, a_szSource, a_wszDest, a_lCapacity);
    if (!lUnits) OSLOG(OS_LOG_WARNING, "CopyStringFromUtf8 failed <%s>", TextOf(a_szSource));
    return lUnits;
}

int32_t COsLocale::CopyUtf8FromUnicode(char* a_szDest, int32_t a_lCapacity, const wchar_t* a_wszSource)
{
    // Back into a path buffer: the whole capacity, as above, so that every
    // path that converted to UTF-16 comes back.
    int32_t lBytes = FromUnicode(CP_UTF8, a_wszSource, a_szDest, a_lCapacity);
    if (!lBytes) OSLOG(OS_LOG_WARNING, "WideCharToMultiByte failed...");
    return lBytes;
}

int32_t COsLocale::CopyUtf8FromMultibyte(char* a_szDest, int32_t a_lCapacity, const char* a_szSource) const
{
    UINT uiCodePage = static_cast<UINT>(GetCodePage());
    OsSpinLock(&s_lStageToUtf8Lock);
    int32_t lBytes = ConvertStaged(uiCodePage, a_szSource, s_awcStageToUtf8, RoomLessOne(a_lCapacity), CP_UTF8,
                                   a_szDest, a_lCapacity);
    OsSpinUnlock(&s_lStageToUtf8Lock);
    if (!lBytes) OSLOG(OS_LOG_WARNING, "WideCharToMultiByte overflow...<%s>", TextOf(a_szSource));
    return lBytes;
}

int32_t COsLocale::CopyMultibyteFromUtf8(char* a_szDest, int32_t a_lCapacity, const char* a_szSource) const
{
    UINT uiCodePage = static_cast<UINT>(GetCodePage());
    OsSpinLock(&s_lStageFromUtf8Lock);
    int32_t lBytes = ConvertStaged(CP_UTF8, a_szSource, s_awcStageFromUtf8, OS_LOCALE_STAGINGSIZE - 1, uiCodePage,
                                   a_szDest, a_lCapacity);
    OsSpinUnlock(&s_lStageFromUtf8Lock);
    if (!lBytes) OSLOG(OS_LOG_WARNING, "MultiByteToWideChar overflow...<%s>", TextOf(a_szSource));
    return lBytes;
}

int32_t COsLocale::CopyMultibyteFromString(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    return CopyNarrow(a_szDest, a_lCapacity, a_szSource);
}

int32_t COsLocale::CopyStringFromString(char* a_szDest, int32_t a_lCapacity, const char* a_szSource)
{
    return CopyNarrow(a_szDest, a_lCapacity, a_szSource);
}
