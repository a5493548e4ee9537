// Environment variables and registry reads.
#include "os_coscfg_env.h"
#include "os_testimports.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// One variable name shared by the cases; each EnvScope sets it and restores it when the scope
// ends.
const char s_szVar[] = "OSTEST_ENV_VALUE";
}

// A null or empty name, a null buffer and buffers of 0 or 1 byte are refused before anything is
// written.
TEST(GetEnv, BadArgumentsAreRefused)
{
    char szValue[32] = "untouched";
    EXPECT_EQ(OS_STS_BADARGUMENT, GetEnv(nullptr, "d", sizeof(szValue), szValue));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetEnv("", "d", sizeof(szValue), szValue));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetEnv(s_szVar, "d", sizeof(szValue), nullptr));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetEnv(s_szVar, "d", 1, szValue));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetEnv(s_szVar, "d", 0, szValue));
    EXPECT_STREQ("untouched", szValue);
}

TEST(GetEnv, ValuesDefaultsAndSizes)
{
    const std::string strSixteen(16, 'd');
    // A value needs its length plus one byte: ten characters fit 11 bytes, not 10, and a miss
    // empties the buffer instead of returning a default. An empty variable counts as missing, so
    // the default applies.
    const struct
    {
        const char* m_szName;
        const char* m_szSet;       // null: variable missing
        const char* m_szDefault;
        size_t m_sizetBytes;
        EOSSTS m_sts;
        const char* m_szResult;
    } acases[] = {
        {"value", "0123456789", "dflt", 11, OS_STS_SUCCESS, "0123456789"},
        {"value one byte short", "0123456789", "dflt", 10, OS_STS_NOMEMORY, ""},
        {"missing, default", nullptr, "dflt", 8, OS_STS_SUCCESS, "dflt"},
        {"empty reads as missing", "", "dflt", 8, OS_STS_SUCCESS, "dflt"},
        {"missing, no default", nullptr, nullptr, 8, OS_STS_SUCCESS, ""},
        {"default one byte short", nullptr, strSixteen.c_str(), 16, OS_STS_NOMEMORY, ""},
        {"default exact fit", nullptr, strSixteen.c_str(), 17, OS_STS_SUCCESS, strSixteen.c_str()},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szName);
        ostest::EnvScope var(s_szVar, c.m_szSet);
        char szValue[64];
        // Filled with 'x' so that a missing terminator or a write that did not happen shows in the
        // check.
        memset(szValue, 'x', sizeof(szValue));
        // A stale code set first, so that the check after a success shows GetEnv left the last
        // error at 0.
        SetLastError(1234);
        EXPECT_EQ(c.m_sts, GetEnv(s_szVar, c.m_szDefault, c.m_sizetBytes, szValue));
        EXPECT_STREQ(c.m_szResult, szValue);
        if (c.m_sts == OS_STS_SUCCESS) { EXPECT_EQ(0u, GetLastError()); }
    }
}

TEST(GetEnv, Utf8FormReadsWideValues)
{
    // German and Japanese text set through the wide interface.
    const wchar_t wszValue[] = L"Gr\x00fc\x00df" L"e \x65e5\x672c";
    // ü and ß take two bytes each and the two Japanese characters three each: 2 + 4 + 2 + 6 is 14
    // bytes, so 15 with the terminator.
    const char szUtf8[] = "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac";   // 14 bytes
    SetEnvironmentVariableW(L"OSTEST_ENV_WIDE", wszValue);

    char szValue[64];
    EXPECT_EQ(OS_STS_SUCCESS, GetEnv("OSTEST_ENV_WIDE", "d", sizeof(szValue), szValue, true));
    EXPECT_STREQ(szUtf8, szValue);
    EXPECT_EQ(OS_STS_SUCCESS, GetEnv("OSTEST_ENV_WIDE", "d", 15, szValue, true)) << "exact fit";
    EXPECT_STREQ(szUtf8, szValue);

    // Fits as UTF-16 (8 units) but not as UTF-8: a failure, not a missing variable.
    strcpy(szValue, "junk");
    // The text is 8 UTF-16 units but needs 15 bytes as UTF-8, so 12 bytes fail, and the default is
    // not used, since the variable exists.
    EXPECT_EQ(OS_STS_NOMEMORY, GetEnv("OSTEST_ENV_WIDE", "dflt", 12, szValue, true));
    EXPECT_STREQ("", szValue);
    // Does not fit even as UTF-16.
    EXPECT_EQ(OS_STS_NOMEMORY, GetEnv("OSTEST_ENV_WIDE", "dflt", 5, szValue, true));
    EXPECT_STREQ("", szValue);

    SetEnvironmentVariableW(L"OSTEST_ENV_WIDE", nullptr);
    // With the variable removed, the same 12-byte call returns the 5-byte default.
    EXPECT_EQ(OS_STS_SUCCESS, GetEnv("OSTEST_ENV_WIDE", "dflt", 12, szValue, true));
    EXPECT_STREQ("dflt", szValue);
}

// "yes" is neither true nor false, so the default decides; a missing or empty variable gives the
// default, and a null name gives false whatever the default.
TEST(GetEnv, TypedReaders)
{
    const struct
    {
        const char* m_szSet;
        bool m_bDefault;
        bool m_bResult;
    } aboolcases[] = {
        {"TRUE", false, true}, {"1", false, true},  {"False", true, false}, {"0", true, false},
        {"yes", true, true},   {"yes", false, false}, {nullptr, true, true},  {"", false, false},
    };
    for (const auto& c : aboolcases)
    {
        SCOPED_TRACE(c.m_szSet ? c.m_szSet : "(missing)");
        ostest::EnvScope var(s_szVar, c.m_szSet);
        EXPECT_EQ(c.m_bResult, GetEnvBool(s_szVar, c.m_bDefault));
    }
    EXPECT_FALSE(GetEnvBool(nullptr, true));

    const struct
    {
        const char* m_szSet;
        int32_t m_lResult;
    } aintcases[] = {
        {"12abc", 12}, {"-5", -5}, {"abc", 0}, {nullptr, 77}, {"", 77}, {"2147483647", 2147483647},
    };
    for (const auto& c : aintcases)
    {
        SCOPED_TRACE(c.m_szSet ? c.m_szSet : "(missing)");
        ostest::EnvScope var(s_szVar, c.m_szSet);
        EXPECT_EQ(c.m_lResult, GetEnvInt(s_szVar, 77));
    }
    // A null name gives 0, not the default.
    EXPECT_EQ(0, GetEnvInt(nullptr, 77));
    ostest::EnvScope tooLong(s_szVar, std::string(40, '9').c_str());
    EXPECT_EQ(-3, GetEnvInt(s_szVar, -3)) << "a value that does not fit gives the default";
}

// A null value removes the variable, and removing one that was never set still succeeds;
// IsEnvMissing counts a null name as missing.
TEST(SetEnv, SetsRemovesAndTellsMissingFromEmpty)
{
    EXPECT_EQ(OS_STS_BADARGUMENT, SetEnv(nullptr, "x"));
    EXPECT_EQ(OS_STS_SUCCESS, SetEnv("OSTEST_ENV_NEVER_SET", nullptr));
    EXPECT_TRUE(IsEnvMissing("OSTEST_ENV_NEVER_SET"));
    EXPECT_TRUE(IsEnvMissing(nullptr));

    EXPECT_EQ(OS_STS_SUCCESS, SetEnv(s_szVar, "v"));
    EXPECT_FALSE(IsEnvMissing(s_szVar));
    char szValue[8];
    EXPECT_EQ(OS_STS_SUCCESS, GetEnv(s_szVar, nullptr, sizeof(szValue), szValue));
    EXPECT_STREQ("v", szValue);

    EXPECT_EQ(OS_STS_SUCCESS, SetEnv(s_szVar, nullptr));
    // Set first so that the result cannot come from a code left behind by an earlier call.
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    EXPECT_TRUE(IsEnvMissing(s_szVar));
    SetEnvironmentVariableA(s_szVar, "");
    SetLastError(ERROR_ENVVAR_NOT_FOUND);   // a stale code must not count
    EXPECT_FALSE(IsEnvMissing(s_szVar)) << "an empty variable exists";
    SetEnv(s_szVar, nullptr);

    // An empty name is passed on to the system and fails there with NOMEMORY, whereas a null name
    // is BADARGUMENT.
    EXPECT_EQ(OS_STS_NOMEMORY, SetEnv("", "x")) << "the system refuses an empty name";
}

namespace
{
// A key below the current user that the test creates and removes.
class RegistryFixture : public testing::Test
{
protected:
    // The process id in the key keeps parallel test processes apart.
    std::string m_strKey = "Software\\osservices-test-" + std::to_string(GetCurrentProcessId());

    void SetUp() override
    {
        HKEY hkey = nullptr;
        // Sub holds "Name", a default value and the DWORD "Number".
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (m_strKey + "\\Sub").c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &hkey, nullptr));
        SetString(hkey, "Name", "scanner");
        SetString(hkey, nullptr, "default value");
        DWORD dw = 0x12345678;
        RegSetValueExA(hkey, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof(dw));
        RegCloseKey(hkey);
    }
    void TearDown() override
    {
        // The subkey goes first: RegDeleteKeyA does not remove a key that still has subkeys.
        RegDeleteKeyA(HKEY_CURRENT_USER, (m_strKey + "\\Sub").c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, m_strKey.c_str());
    }
    static void SetString(HKEY a_hkey, const char* a_szName, const char* a_szValue)
    {
        // strlen + 1 stores the terminator with the text.
        RegSetValueExA(a_hkey, a_szName, 0, REG_SZ, reinterpret_cast<const BYTE*>(a_szValue),
                       static_cast<DWORD>(strlen(a_szValue) + 1));
    }
};
}  // namespace

TEST_F(RegistryFixture, ReadsValuesBelowTheCurrentUser)
{
    char szBuffer[64] = "";
    std::string strSlashes = m_strKey + "/Sub/Name";
    // Forward slashes are taken as separators; the last part names the value.
    EXPECT_EQ(OS_STS_SUCCESS, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strSlashes.c_str(), szBuffer, sizeof(szBuffer)));
    EXPECT_STREQ("scanner", szBuffer);

    DWORD dw = 0;
    std::string strNumber = m_strKey + "\\Sub\\Number";
    EXPECT_EQ(OS_STS_SUCCESS, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strNumber.c_str(), &dw, sizeof(dw)));
    EXPECT_EQ(0x12345678u, dw);

    // A trailing backslash names the key's default value.
    memset(szBuffer, 0, sizeof(szBuffer));
    std::string strDefault = m_strKey + "\\Sub\\";
    EXPECT_EQ(OS_STS_SUCCESS, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strDefault.c_str(), szBuffer, sizeof(szBuffer)));
    EXPECT_STREQ("default value", szBuffer);
}

namespace
{
// Windows hands text stored without a terminator back as it is, filling a
// buffer of its exact size (Wine's narrow read adds one and asks for a byte
// more): while armed, a read answers so.
decltype(&RegQueryValueExA) s_pfnRegQueryValueExA = nullptr;
// Arms the replacement; while false every read goes to the saved original.
bool s_bFillExactly = false;

// When armed it reports "abcd" as REG_SZ, filling exactly 4 bytes with no terminator, and asks for
// more when the buffer holds fewer than 4.
LSTATUS WINAPI FillingRegQueryValueExA(HKEY a_hkey, LPCSTR a_szName, LPDWORD a_pdwReserved, LPDWORD a_pdwType,
                                       LPBYTE a_pbData, LPDWORD a_pdwBytes)
{
    if (!s_bFillExactly) return s_pfnRegQueryValueExA(a_hkey, a_szName, a_pdwReserved, a_pdwType, a_pbData, a_pdwBytes);
    if (*a_pdwBytes < 4) return ERROR_MORE_DATA;
    if (a_pdwType) *a_pdwType = REG_SZ;
    memcpy(a_pbData, "abcd", 4);
    *a_pdwBytes = 4;
    return ERROR_SUCCESS;
}
}  // namespace

// Text stored without its terminator comes back terminated, or, when it fills
// the buffer to the last byte, as the empty text with "too small": never as
// bytes a caller would read past. Binary values come back as they are.
TEST_F(RegistryFixture, TextComesBackTerminated)
{
    // Replaces this program's import and saves the original in s_pfnRegQueryValueExA for the
    // unarmed path.
    ASSERT_TRUE(ostest::RedirectImport("RegQueryValueExA", &FillingRegQueryValueExA, &s_pfnRegQueryValueExA));
    HKEY hkey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (m_strKey + "\\Sub").c_str(), 0, KEY_SET_VALUE, &hkey));
    // Four bytes with no terminator, for both the text value and the binary one.
    RegSetValueExA(hkey, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcd"), 4);
    RegSetValueExA(hkey, "Binary", 0, REG_BINARY, reinterpret_cast<const BYTE*>("abcd"), 4);
    RegCloseKey(hkey);
    struct Case
    {
        const char* m_szValue;
        size_t m_sizetBuffer;
        bool m_bFillExactly;
        EOSSTS m_sts;
        const char* m_szRead;   // the buffer as text (15 bytes of 'x' before the read)
    };
    // Bare in 8 bytes gains a terminator; Bare filling all 4 bytes leaves no room for one, so
    // NOMEMORY with the empty text; Binary keeps its 4 bytes and the 'x' after them.
    const Case acase[] = {
        {"Bare", 8, false, OS_STS_SUCCESS, "abcd"},
        {"Bare", 4, true, OS_STS_NOMEMORY, ""},
        {"Bare", 8, true, OS_STS_SUCCESS, "abcd"},
        {"Name", 8, false, OS_STS_SUCCESS, "scanner"},
        {"Binary", 4, false, OS_STS_SUCCESS, "abcdxxxxxxxxxxx"},
    };
    for (const Case& c : acase)
    {
        char szBuffer[16];
        memset(szBuffer, 'x', sizeof(szBuffer));
        // The last byte is 0, so the buffer reads as 15 'x' when nothing is written.
        szBuffer[sizeof(szBuffer) - 1] = 0;
        std::string strPath = m_strKey + "\\Sub\\" + c.m_szValue;
        s_bFillExactly = c.m_bFillExactly;
        EXPECT_EQ(c.m_sts, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strPath.c_str(), szBuffer, c.m_sizetBuffer))
            << c.m_szValue << " " << c.m_sizetBuffer;
        // Disarmed right after the call, so only this read is changed.
        s_bFillExactly = false;
        EXPECT_STREQ(c.m_szRead, szBuffer) << c.m_szValue << " " << c.m_sizetBuffer;
    }
}

TEST_F(RegistryFixture, PathWithoutBackslashNamesTheDefaultValueOfTheKey)
{
    // "Software" has no default value of its own: the key opens, the value read fails.
    char szBuffer[64];
    EXPECT_EQ(OS_STS_BADARGUMENT, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, "Software", szBuffer, sizeof(szBuffer)));
    // A key that does not exist fails the same way as a missing default value.
    EXPECT_EQ(OS_STS_BADARGUMENT,
              GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, "NoSuchKeyAnywhere", szBuffer, sizeof(szBuffer)));
}

TEST_F(RegistryFixture, FailuresAndBadArguments)
{
    char szBuffer[4];
    std::string strMissingKey = m_strKey + "\\Nope\\Name";
    std::string strMissingValue = m_strKey + "\\Sub\\Nope";
    std::string strTooSmall = m_strKey + "\\Sub\\Name";
    EXPECT_EQ(OS_STS_BADARGUMENT, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strMissingKey.c_str(), szBuffer, 4));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strMissingValue.c_str(), szBuffer, 4));
    // "scanner" needs 8 bytes and the buffer has 4; this, a missing key or value, a registry
    // choice out of range and null arguments all give BADARGUMENT.
    EXPECT_EQ(OS_STS_BADARGUMENT, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strTooSmall.c_str(), szBuffer, 4));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetRegistryValue(static_cast<EOSCFGREGISTRY>(3), strTooSmall.c_str(), szBuffer, 4));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, nullptr, szBuffer, 4));
    EXPECT_EQ(OS_STS_BADARGUMENT, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, strTooSmall.c_str(), nullptr, 4));
}

TEST(Registry, ReadsAMachineValue)
{
    DWORD dwMhz = 0;
    // Reads a DWORD below the local machine key; the processor key is expected to exist on the
    // test machine.
    EXPECT_EQ(OS_STS_SUCCESS, GetRegistryValue(OS_CFGREGISTRY_LOCALMACHINE,
                                               "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\~MHz", &dwMhz,
                                               sizeof(dwMhz)));
    EXPECT_GT(dwMhz, 0u);
}
