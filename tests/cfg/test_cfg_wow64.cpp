// The 32-bit and the 64-bit parts of one product read the same registry
// values and use the same system folder. On 64-bit Windows a 32-bit process
// is otherwise sent to copies: WOW6432Node below the machine's Software key,
// SysWOW64 for System32. The registry reads are also watched, so the view
// they ask for shows in a 64-bit process and in a 32-bit prefix, where
// nothing is redirected; the 32-bit build runs these tests once more in a
// 64-bit prefix (test_cfg_wow64), where Wine redirects as Windows does.
#include "os_coscfg.h"
#include "os_coscfg_env.h"
#include "os_coscfg_platform.h"
#include "os_coscfg_services.h"
#include "os_testimports.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
REGSAM s_samLastOpen = 0;
decltype(&RegOpenKeyExA) s_pfnRegOpenKeyExA;

LONG WINAPI WatchedRegOpenKeyExA(HKEY a_hkey, LPCSTR a_szKey, DWORD a_dwOptions, REGSAM a_sam, PHKEY a_phkey)
{
    s_samLastOpen = a_sam;
    return s_pfnRegOpenKeyExA(a_hkey, a_szKey, a_dwOptions, a_sam, a_phkey);
}

// Writes a_szText as the value "view" of a_strKey below the machine's key, in one view.
bool SetInView(const std::string& a_strKey, REGSAM a_samView, const char* a_szText)
{
    HKEY hkey = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, a_strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | a_samView, nullptr, &hkey,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG l = RegSetValueExA(hkey, "view", 0, REG_SZ, reinterpret_cast<const BYTE*>(a_szText),
                            static_cast<DWORD>(strlen(a_szText) + 1));
    RegCloseKey(hkey);
    return l == ERROR_SUCCESS;
}
}  // namespace

TEST(Wow64View, RegistryReadsTakeTheNativeView)
{
    ASSERT_TRUE(ostest::RedirectImport("RegOpenKeyExA", &WatchedRegOpenKeyExA, &s_pfnRegOpenKeyExA));
    std::string strKey = "Software\\osservices-view-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(SetInView(strKey, KEY_WOW64_64KEY, "native"));
    ASSERT_TRUE(SetInView(strKey, KEY_WOW64_32KEY, IsWow64() ? "redirected" : "native"));
    char szValue[32] = "";
    EXPECT_EQ(OS_STS_SUCCESS,
              GetRegistryValue(OS_CFGREGISTRY_LOCALMACHINE, (strKey + "\\view").c_str(), szValue, sizeof(szValue)));
    EXPECT_STREQ("native", szValue);
    EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_64KEY), s_samLastOpen & (KEY_WOW64_64KEY | KEY_WOW64_32KEY));
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), KEY_WOW64_64KEY, 0);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, strKey.c_str(), KEY_WOW64_32KEY, 0);
}

TEST(Wow64View, TheSystemFolderIsTheNativeOne)
{
    ostest::TempFolder temp;
    ostest::StartEnvironment environment(temp.Path());
    OsServicesSetRegistration("<uniquename>viewtest</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    ASSERT_NE(nullptr, g_poscfg);
    std::string strFolder = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY);
    OsServicesStop();

    char szSystem[MAX_PATH] = "";
    GetSystemDirectoryA(szSystem, MAX_PATH);
    char szWindows[MAX_PATH] = "";
    GetWindowsDirectoryA(szWindows, MAX_PATH);
    std::string strCompany = strFolder.substr(strFolder.find_last_of('\\'));
    if (!IsWow64())
    {
        EXPECT_EQ(std::string(szSystem) + strCompany, strFolder);
        return;
    }
    // A folder made through the path the library gives is the 64-bit parts' folder.
    EXPECT_EQ(std::string(szWindows) + "\\Sysnative" + strCompany, strFolder);
    ASSERT_TRUE(CreateDirectoryA(strFolder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    PVOID pvRedirection = nullptr;
    ASSERT_TRUE(Wow64DisableWow64FsRedirection(&pvRedirection));
    std::string strNative = std::string(szSystem) + strCompany;
    bool bNative = GetFileAttributesA(strNative.c_str()) != INVALID_FILE_ATTRIBUTES;
    RemoveDirectoryA(strNative.c_str());
    Wow64RevertWow64FsRedirection(pvRedirection);
    EXPECT_TRUE(bNative) << strNative;
}
