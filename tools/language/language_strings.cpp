#include "language_strings.h"

#include <windows.h>

namespace
{
// String resources come in blocks of 16, named by block number from 1.
const unsigned s_uStringsPerBlock = 16;

// RT_STRING, spelled for the narrow resource calls whatever UNICODE says.
const LPCSTR s_szStringType = MAKEINTRESOURCEA(6);

struct StringLanguage
{
    WORD m_wSubLanguage;   // sublanguage of the block to read
    UINT m_uCodePage;      // code page the text is narrowed with
};

// The block is always looked for under the main country of the user's
// language; Chinese tells traditional (Taiwan, Hong Kong, Macao) from simplified.
StringLanguage ChooseStringLanguage(WORD a_wPrimary, WORD a_wSub)
{
    switch (a_wPrimary)
    {
    case LANG_CHINESE:
        if (a_wSub == SUBLANG_CHINESE_TRADITIONAL || a_wSub == SUBLANG_CHINESE_HONGKONG ||
            a_wSub == SUBLANG_CHINESE_MACAU)
        {
            return {SUBLANG_CHINESE_TRADITIONAL, 950};
        }
        return {SUBLANG_CHINESE_SIMPLIFIED, 936};
    case LANG_CZECH: return {SUBLANG_DEFAULT, 1250};
    case LANG_JAPANESE: return {SUBLANG_DEFAULT, 932};
    case LANG_KOREAN: return {SUBLANG_DEFAULT, 949};
    case LANG_RUSSIAN: return {SUBLANG_DEFAULT, 1251};
    case LANG_TURKISH: return {SUBLANG_DEFAULT, 1254};
    default: return {SUBLANG_DEFAULT, CP_ACP};
    }
}

// Narrows a_cch code units into the buffer only when the text and its
// terminator fit whole: a cut text would be a different string.
bool NarrowWhole(const WCHAR* a_pwch, int a_cch, UINT a_uCodePage, char* a_szBuffer, int a_iCapacity)
{
    const int iNeeded = WideCharToMultiByte(a_uCodePage, 0, a_pwch, a_cch, nullptr, 0, nullptr, nullptr);
    if (iNeeded <= 0 || iNeeded >= a_iCapacity) return false;
    const int iWritten = WideCharToMultiByte(a_uCodePage, 0, a_pwch, a_cch, a_szBuffer, iNeeded, nullptr, nullptr);
    if (iWritten <= 0) return false;
    a_szBuffer[iWritten] = '\0';
    return true;
}

// Walks a block (per entry: a count, then that many UTF-16 units) to entry
// a_uIndex. An empty entry leaves the buffer empty; so does a block that ends
// early, since nothing past its end may be read. Returns false when the text
// has to come from LoadStringA instead.
bool CopyBlockEntry(const WORD* a_pwBlock, DWORD a_dwBytes, unsigned a_uIndex, UINT a_uCodePage, char* a_szBuffer,
                    int a_iCapacity)
{
    a_szBuffer[0] = '\0';
    const WORD* pw = a_pwBlock;
    const WORD* pwEnd = a_pwBlock + a_dwBytes / sizeof(WORD);
    for (unsigned u = 0; u < s_uStringsPerBlock && pw < pwEnd; ++u)
    {
        const WORD wCount = *pw++;
        if (wCount > pwEnd - pw) return true;
        if (u == a_uIndex)
        {
            if (wCount == 0) return true;
            return NarrowWhole(reinterpret_cast<const WCHAR*>(pw), wCount, a_uCodePage, a_szBuffer, a_iCapacity);
        }
        pw += wCount;
    }
    return true;
}

// Reads the string from the block of the chosen language; false when there
// is no such block or it cannot be read or converted.
bool LoadFromBlock(unsigned short a_usId, LANGID a_langidUser, char* a_szBuffer, int a_iCapacity)
{
    const WORD wPrimary = PRIMARYLANGID(a_langidUser);
    const StringLanguage language = ChooseStringLanguage(wPrimary, SUBLANGID(a_langidUser));
    const WORD wBlock = static_cast<WORD>(a_usId / s_uStringsPerBlock + 1);
    HRSRC hrsrc = FindResourceExA(nullptr, s_szStringType, MAKEINTRESOURCEA(wBlock),
                                  static_cast<WORD>(MAKELANGID(wPrimary, language.m_wSubLanguage)));
    if (!hrsrc) return false;
    HMODULE hmodule = GetModuleHandleA(nullptr);
    HGLOBAL hglobal = LoadResource(hmodule, hrsrc);
    if (!hglobal) return false;
    const WORD* pwBlock = static_cast<const WORD*>(LockResource(hglobal));
    bool bLoaded = false;
    if (pwBlock)
    {
        bLoaded = CopyBlockEntry(pwBlock, SizeofResource(hmodule, hrsrc), a_usId % s_uStringsPerBlock,
                                 language.m_uCodePage, a_szBuffer, a_iCapacity);
    }
    FreeResource(hglobal);
    return bLoaded;
}
}  // namespace

char* LoadLocalizedString(unsigned short a_usId, char* a_szBuffer, int a_iCapacity)
{
    if (!a_szBuffer || a_iCapacity <= 0) return a_szBuffer;
    if (!LoadFromBlock(a_usId, GetUserDefaultLangID(), a_szBuffer, a_iCapacity))
    {
        // The system's own choice of language, narrowed to the ANSI code page and cut to fit.
        LoadStringA(nullptr, a_usId, a_szBuffer, a_iCapacity);
    }
    return a_szBuffer;
}
