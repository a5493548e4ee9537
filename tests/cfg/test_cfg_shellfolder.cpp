// The two common shell folders the folder resolution asks for: read from the
// shell's own record when that is plain, else asked of the shell folder
// library, which is then loaded once and kept across stops and starts.
#include "os_coscfg_dirs.h"
#include "os_coscfg_services.h"
#include "os_testimports.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
const int CSIDL_COMMONAPPDATA_ID = 35;
const int CSIDL_COMMONDESKTOP_ID = 25;

// A UTF-16 unit turns into at most three UTF-8 bytes, hence the buffer size. If the conversion
// fails, the buffer stays empty and "" is returned.
std::string Utf8(const wchar_t* a_wsz)
{
    char sz[OS_PATH_SIZE * 3] = "";
    WideCharToMultiByte(CP_UTF8, 0, a_wsz, -1, sz, sizeof(sz), nullptr, nullptr);
    return sz;
}

// What the shell itself answers; empty when it has no answer.
std::string ShellAnswer(int a_iCsidl)
{
    wchar_t wsz[OS_PATH_SIZE] = L"";
    return SUCCEEDED(SHGetFolderPathW(nullptr, a_iCsidl, nullptr, 0, wsz)) ? Utf8(wsz) : std::string();
}

std::string OurAnswer(int a_iCsidl)
{
    // Preset to "?" so a call that leaves the buffer untouched still shows as a mismatch.
    char sz[OS_PATH_SIZE] = "?";
    EXPECT_EQ(OS_STS_SUCCESS, OsCfgShellFolder(a_iCsidl, sz));
    return sz;
}

// HKEY_LOCAL_MACHINE of this process redirected to a scratch key (volatile,
// below the user's key) that a test fills with the values it needs.
class MachineKeyScope
{
public:
    MachineKeyScope()
    {
        // The process id keeps the scratch key apart from other test processes. Volatile keys are
        // not written to disk.
        std::wstring wstrKey = L"Software\\osservices_test_machine_" + std::to_wstring(GetCurrentProcessId());
        m_wstrKey = wstrKey;
        RegCreateKeyExW(HKEY_CURRENT_USER, m_wstrKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &m_hkey, nullptr);
        // Active only when the key exists and the redirection of HKEY_LOCAL_MACHINE took effect.
        // Every test asserts this before writing values.
        m_bActive = m_hkey && RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hkey) == ERROR_SUCCESS;
    }
    ~MachineKeyScope()
    {
        // The real machine key is restored first. Then the scratch tree is emptied, its handle
        // closed, and the now empty key removed.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (m_hkey)
        {
            RegDeleteTreeW(m_hkey, nullptr);
            RegCloseKey(m_hkey);
            RegDeleteKeyW(HKEY_CURRENT_USER, m_wstrKey.c_str());
        }
    }
    // Not copyable: a copy's destructor would undo the redirection and delete the key a second
    // time.
    MachineKeyScope(const MachineKeyScope&) = delete;
    MachineKeyScope& operator=(const MachineKeyScope&) = delete;

    bool Active() const { return m_bActive; }
    // Creates the subkey path below the scratch key and writes an expandable string whose size
    // counts the terminator. For example, "%SystemDrive%\pd" has 16 characters, so 17 * 2 = 34
    // bytes.
    void Set(const wchar_t* a_wszKey, const wchar_t* a_wszName, const wchar_t* a_wszValue)
    {
        HKEY hkey = nullptr;
        RegCreateKeyExW(m_hkey, a_wszKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &hkey, nullptr);
        RegSetValueExW(hkey, a_wszName, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(a_wszValue),
                       static_cast<DWORD>((wcslen(a_wszValue) + 1) * sizeof(wchar_t)));
        RegCloseKey(hkey);
    }

private:
    std::wstring m_wstrKey;
    HKEY m_hkey = nullptr;
    bool m_bActive = false;
};

// Paths as seen below HKEY_LOCAL_MACHINE. Writing them below the scratch key makes them the
// machine's values while the scope lives.
const wchar_t s_wszShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t s_wszProfiles[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
}  // namespace

TEST(ShellFolders, AnsweredAsTheShellAnswers)
{
    for (int iCsidl : {CSIDL_COMMONAPPDATA_ID, CSIDL_COMMONDESKTOP_ID})
    {
        std::string strShell = ShellAnswer(iCsidl);
        EXPECT_FALSE(strShell.empty()) << iCsidl;
        EXPECT_EQ(strShell, OurAnswer(iCsidl)) << iCsidl;
    }
}

TEST(ShellFolders, RecordReadWhenPlainShellAskedOtherwise)
{
    // Used to build expectations that begin with a single backslash.
    char szDrive[16] = "";
    GetEnvironmentVariableA("SystemDrive", szDrive, sizeof(szDrive));
    // Records not in a plain form expect the shell's own answer. These are: no separator after the
    // variable, another variable, a relative path, and a trailing backslash.
    struct Case
    {
        int iCsidl;
        const wchar_t* wszRecord;
        const char* szExpected;   // null: whatever the shell answers
    } acase[] = {
        {CSIDL_COMMONDESKTOP_ID, L"%PUBLIC%\\Desk", "\\pub\\Desk"},   // the profile list's folder, not the environment's
        {CSIDL_COMMONAPPDATA_ID, L"%programdata%", "\\pd"},
        {CSIDL_COMMONDESKTOP_ID, L"E:\\shared\\desk", "E:\\shared\\desk"},
        {CSIDL_COMMONDESKTOP_ID, L"\\\\server\\share\\desk", "\\\\server\\share\\desk"},
        {CSIDL_COMMONDESKTOP_ID, L"%PUBLIC%Desk", nullptr},
        {CSIDL_COMMONAPPDATA_ID, L"%ALLUSERSPROFILE%\\Data", nullptr},
        {CSIDL_COMMONAPPDATA_ID, L"relative\\data", nullptr},
        {CSIDL_COMMONAPPDATA_ID, L"E:\\data\\", nullptr},
    };
    // The environment points elsewhere, so a result expanded from it would not match the profile
    // list's folders.
    ostest::EnvScope pub("PUBLIC", "X:\\environment");
    ostest::EnvScope data("ProgramData", "X:\\environment");
    for (const Case& c : acase)
    {
        // A new scope per case keeps one case's record from reaching the next.
        MachineKeyScope machine;
        ASSERT_TRUE(machine.Active());
        machine.Set(s_wszProfiles, L"Public", L"%SystemDrive%\\pub");
        machine.Set(s_wszProfiles, L"ProgramData", L"%SystemDrive%\\pd");
        machine.Set(s_wszShellFolders, c.iCsidl == CSIDL_COMMONDESKTOP_ID ? L"Common Desktop" : L"Common AppData",
                    c.wszRecord);
        std::string strExpected;
        // With SystemDrive "C:", "\pd" becomes "C:\pd". A leading double backslash marks a share
        // and is kept as written.
        if (!c.szExpected) strExpected = ShellAnswer(c.iCsidl);
        else if (c.szExpected[0] == '\\' && c.szExpected[1] != '\\') strExpected = std::string(szDrive) + c.szExpected;
        else strExpected = c.szExpected;
        EXPECT_EQ(strExpected, OurAnswer(c.iCsidl)) << Utf8(c.wszRecord);
    }
}

TEST(ShellFolders, StartLoadsNeitherTheShellNorUser32)
{
    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::EnvScope force("ORB_FORCESETACCESS", "1");
    // Run in a child process, since this process has probably loaded these libraries already. Only
    // the child's first output line is compared.
    ostest::ProcessResult result = ostest::RunProcess(ostest::SiblingProgram("cfg_child.exe") + " libraries");
    ASSERT_EQ(0u, result.m_dwExitCode);
    EXPECT_EQ("shfolder=0 shell32=0 user32=0", result.m_strOutput.substr(0, result.m_strOutput.find_first_of("\r\n")));
}

namespace
{
// Every name this program's loads of a library receive, recorded from the
// program's start on: the shell folder library is loaded once per process,
// by whichever test asks first.
std::mutex s_mutexLoads;
// Every requested library name, in order. The two pointers keep the original entry points the
// recorders pass on to.
std::vector<std::wstring> s_awstrLoads;
decltype(&LoadLibraryA) s_pfnLoadLibraryA = nullptr;
decltype(&LoadLibraryW) s_pfnLoadLibraryW = nullptr;

void RecordLoad(const std::wstring& a_wstrName)
{
    std::lock_guard<std::mutex> lock(s_mutexLoads);
    s_awstrLoads.push_back(a_wstrName);
}

HMODULE WINAPI RecordedLoadLibraryA(LPCSTR a_szName)
{
    // Each byte is widened to one wide character so both entry points record into the same list.
    RecordLoad(std::wstring(a_szName, a_szName + strlen(a_szName)));
    return s_pfnLoadLibraryA(a_szName);
}

HMODULE WINAPI RecordedLoadLibraryW(LPCWSTR a_wszName)
{
    RecordLoad(a_wszName);
    return s_pfnLoadLibraryW(a_wszName);
}

// Bitwise OR runs both redirections. The flag is true when at least one took. As a namespace-scope
// initializer, it runs before any test.
const bool s_bRecording = ostest::RedirectImport("LoadLibraryA", &RecordedLoadLibraryA, &s_pfnLoadLibraryA) |
                          ostest::RedirectImport("LoadLibraryW", &RecordedLoadLibraryW, &s_pfnLoadLibraryW);
}  // namespace

// A library searched for by bare name is looked for in the program's own
// folder first, where a planted copy would run with an installer's rights:
// the shell folder library comes from the system folder by its full path.
TEST(ShellFolders, LibraryLoadedFromTheSystemFolder)
{
    ASSERT_TRUE(s_bRecording);
    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
    OsServicesSetRegistration("<arguments><uniquename>shell</uniquename><entity>application</entity></arguments>");
    {
        // The scope ends before the stop, so the real machine key is back once the start is done.
        // An unknown variable forces the library to be asked.
        MachineKeyScope machine;
        ASSERT_TRUE(machine.Active());
        machine.Set(s_wszShellFolders, L"Common Desktop", L"%UNKNOWN%\\Desktop");
        OsServicesStart(nullptr);
    }
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
    ASSERT_NE(nullptr, GetModuleHandleA("shfolder.dll"));

    wchar_t wszSystem[MAX_PATH];
    GetSystemDirectoryW(wszSystem, MAX_PATH);
    std::wstring wstrExpected = std::wstring(wszSystem) + L"\\shfolder.dll";
    // Held while reading because the recorders lock the same mutex.
    std::lock_guard<std::mutex> lock(s_mutexLoads);
    bool bLoaded = false;
    for (const std::wstring& wstrName : s_awstrLoads)
    {
        // The path is compared without regard to case. Any other load naming shfolder, such as a
        // bare name, fails the test.
        if (_wcsicmp(wstrName.c_str(), wstrExpected.c_str()) == 0) bLoaded = true;
        else EXPECT_EQ(std::wstring::npos, wstrName.find(L"shfolder")) << "loaded as " << std::string(wstrName.begin(), wstrName.end());
    }
    EXPECT_TRUE(bLoaded) << "no load by the full path";
}

TEST(ShellFolders, LibraryLoadedOnceAndKeptForTheProcess)
{
    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
    ostest::EnvScope debug("ORB_DEBUG", nullptr);
    OsServicesSetRegistration("<arguments><uniquename>shell</uniquename><entity>application</entity></arguments>");

    std::string strDesktop;
    HMODULE hfirst = nullptr;
    // Two starts must give the same desktop folder. After each stop the library must still be
    // loaded, under the same handle as after the first stop.
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        {
            // A record the library must answer for.
            MachineKeyScope machine;
            ASSERT_TRUE(machine.Active());
            machine.Set(s_wszShellFolders, L"Common Desktop", L"%UNKNOWN%\\Desktop");
            OsServicesStart(nullptr);
        }
        ASSERT_NE(nullptr, g_poscfg);
        std::string strRunDesktop = g_poscfg->m_poscfgimpl->m_szDesktopDirectory;
        if (iRun == 0) strDesktop = strRunDesktop;
        EXPECT_EQ(strDesktop, strRunDesktop) << "start " << iRun;
        OsServicesStop();
        HMODULE hshfolder = GetModuleHandleA("shfolder.dll");
        EXPECT_NE(nullptr, hshfolder) << "after stop " << iRun;
        if (iRun == 0) hfirst = hshfolder;
        EXPECT_EQ(hfirst, hshfolder) << "after stop " << iRun;
    }
    OsServicesSetRegistration(nullptr);
}
