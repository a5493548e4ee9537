// The version resource of the shipped programs, read back the way Explorer
// and installers read it.
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Holds the raw version block along with the values read from it. VersionText later queries
// m_block, so the block has to stay with the struct.
struct VersionResource
{
    // This becomes true only when both the fixed info and the translation have been read.
    bool m_bRead = false;
    VS_FIXEDFILEINFO m_fixed = {};
    std::vector<unsigned char> m_block;
    std::wstring m_wstrTranslation;   // "040904b0": the string table the program names
};

VersionResource ReadVersion(const std::string& a_strPath)
{
    VersionResource version;
    // Copies each char into a wchar_t, which keeps ASCII paths as they are.
    std::wstring wstrPath(a_strPath.begin(), a_strPath.end());
    DWORD dwHandle = 0;
    // A size of zero means there is no version resource or the file could not be read, and the
    // result stays unread.
    DWORD dwSize = GetFileVersionInfoSizeW(wstrPath.c_str(), &dwHandle);
    if (dwSize == 0) return version;
    version.m_block.resize(dwSize);
    if (!GetFileVersionInfoW(wstrPath.c_str(), 0, dwSize, version.m_block.data())) return version;

    void* pvFixed = nullptr;
    UINT uLength = 0;
    // The root query "\\" returns the VS_FIXEDFILEINFO. Its length is checked before the struct is
    // copied out.
    if (!VerQueryValueW(version.m_block.data(), L"\\", &pvFixed, &uLength) || uLength < sizeof(VS_FIXEDFILEINFO))
        return version;
    version.m_fixed = *static_cast<VS_FIXEDFILEINFO*>(pvFixed);

    WORD* pwTranslation = nullptr;
    // Translation is a list of (language, code page) WORD pairs, and only the first pair is used.
    if (!VerQueryValueW(version.m_block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pwTranslation),
                        &uLength) ||
        uLength < 2 * sizeof(WORD))
        return version;
    wchar_t wszTranslation[16];
    // Example: language 0x0409 with code page 0x04b0 formats as "040904b0", the key of the string
    // table queried later.
    swprintf(wszTranslation, 16, L"%04x%04x", pwTranslation[0], pwTranslation[1]);
    version.m_wstrTranslation = wszTranslation;
    version.m_bRead = true;
    return version;
}

// One text of the program's string table, as UTF-8 (all our texts are ASCII).
std::string VersionText(VersionResource& a_version, const wchar_t* a_wszName)
{
    // For example: \StringFileInfo\040904b0\FileVersion.
    std::wstring wstrQuery = L"\\StringFileInfo\\" + a_version.m_wstrTranslation + L"\\" + a_wszName;
    wchar_t* pwszValue = nullptr;
    UINT uLength = 0;
    // "<missing>" marks an absent entry, so the test can tell it apart from an empty text.
    if (!VerQueryValueW(a_version.m_block.data(), wstrQuery.c_str(), reinterpret_cast<void**>(&pwszValue), &uLength) ||
        !pwszValue)
        return "<missing>";
    std::wstring wstrValue(pwszValue);
    // Narrows each wchar_t to a char; only ASCII text comes through unchanged.
    return std::string(wstrValue.begin(), wstrValue.end());
}
}  // namespace

TEST(ProgramVersion, BothProgramsCarryTheProjectVersion)
{
    // The build passes the project version and names as they are in CMake.
    const DWORD dwVersionMs = MAKELONG(OSTEST_VERSION_MINOR, OSTEST_VERSION_MAJOR);
    const DWORD dwVersionLs = MAKELONG(OSTEST_VERSION_TWEAK, OSTEST_VERSION_PATCH);
    struct
    {
        const char* m_szFile;
        const char* m_szInternalName;
    } programs[] = {{"prepfolders.exe", "prepfolders"}, {"language.exe", "language"}};
    for (const auto& program : programs)
    {
        SCOPED_TRACE(program.m_szFile);
        VersionResource version = ReadVersion(ostest::SiblingProgram(program.m_szFile));
        // A failed read leaves m_fixed zeroed and the block possibly empty, so the checks below
        // would mean nothing.
        ASSERT_TRUE(version.m_bRead);
        EXPECT_EQ(VS_FFI_SIGNATURE, version.m_fixed.dwSignature);
        EXPECT_EQ(dwVersionMs, version.m_fixed.dwFileVersionMS);
        EXPECT_EQ(dwVersionLs, version.m_fixed.dwFileVersionLS);
        EXPECT_EQ(dwVersionMs, version.m_fixed.dwProductVersionMS);
        EXPECT_EQ(dwVersionLs, version.m_fixed.dwProductVersionLS);
        EXPECT_EQ(static_cast<DWORD>(VFT_APP), version.m_fixed.dwFileType);

        // The string queries below are made under this translation key.
        EXPECT_EQ(L"040904b0", version.m_wstrTranslation);
        EXPECT_EQ(OSTEST_VERSION_TEXT, VersionText(version, L"FileVersion"));
        EXPECT_EQ(OSTEST_VERSION_TEXT, VersionText(version, L"ProductVersion"));
        EXPECT_EQ(OSTEST_PRODUCT_NAME, VersionText(version, L"ProductName"));
        EXPECT_EQ(OSTEST_COMPANY_NAME, VersionText(version, L"CompanyName"));
        EXPECT_EQ(program.m_szFile, VersionText(version, L"OriginalFilename"));
        EXPECT_EQ(program.m_szInternalName, VersionText(version, L"InternalName"));
        std::string strDescription = VersionText(version, L"FileDescription");
        EXPECT_NE("<missing>", strDescription);
        EXPECT_FALSE(strDescription.empty());
    }
}
