// The defaults a started configuration holds: branding, the resolved and
// created folder tree, the built-in values, the INI file and the housekeeping.
#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// Reads a MAIN value as a string; only usable between Start and the stop, while g_poscfg is set.
std::string Main(int32_t a_lTag)
{
    return g_poscfg->Get(OS_CFGSECTION_MAIN, a_lTag);
}

// Services started with the shared folders redirected into a fresh folder (H).
class Defaults : public testing::Test
{
protected:
    ostest::TempFolder m_temp;
    // Points the shared folders at the fresh folder; the four scopes below remove their variables
    // so that no setting from outside changes the results.
    ostest::EnvScope m_folders{"ORB_SHGETFOLDERPATH", m_temp.Path().c_str()};
    ostest::EnvScope m_arguments{"ORB_OSSERVICESARGUMENTS", nullptr};
    ostest::EnvScope m_company{"ORB_COMPANYNAMESHORT", nullptr};
    ostest::EnvScope m_debug{"ORB_DEBUG", nullptr};
    ostest::EnvScope m_force{"ORB_FORCESETACCESS", nullptr};
    // Keeps the registration text alive for the whole test, so the pointer handed to
    // OsServicesSetRegistration stays valid until TearDown clears it.
    std::string m_strRegistration;

    // ASSERT_NE ends only this helper, not the calling test.
    void Start(const char* a_szName, const char* a_szEntity = "application")
    {
        m_strRegistration = std::string("<uniquename>") + a_szName + "</uniquename><entity>" + a_szEntity + "</entity>";
        OsServicesSetRegistration(m_strRegistration.c_str());
        OsServicesStart(nullptr);
        ASSERT_NE(nullptr, g_poscfg);
    }
    // Runs after tests that already stopped the services themselves, so a second stop must be
    // harmless; clearing the registration leaves the next test with none.
    void TearDown() override
    {
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
    // H() is the redirected home folder, H("x") a path below it.
    std::string H(const std::string& a_strBelow = "") const
    {
        return a_strBelow.empty() ? m_temp.Path() : m_temp.Join(a_strBelow);
    }
};
}  // namespace

// With the name "prepfolders" the tree is H\common, the user root H\prepfolders with its common
// and prepfolders folders, and a log folder "log.<stamp>" inside the user folder.
TEST_F(Defaults, ApplicationFolderTree)
{
    Start("prepfolders");
    const COsCfgImpl& impl = *g_poscfg->m_poscfgimpl;
    std::string strLog = H("prepfolders\\prepfolders\\log.") + impl.m_szLogTimeStamp;
    // The stamp is 17 characters, the same length as the run names the housekeeping test creates.
    EXPECT_EQ(17u, strlen(impl.m_szLogTimeStamp));
    EXPECT_EQ(H(), Main(OS_CFGTAG_ROOTCOMMONDIRECTORY).substr(0, H().size()));
    EXPECT_EQ(H("common"), Main(OS_CFGTAG_ROOTCOMMONDIRECTORY));
    EXPECT_EQ(H("prepfolders"), Main(OS_CFGTAG_USERROOTDIRECTORY));
    EXPECT_EQ(H("prepfolders\\common"), Main(OS_CFGTAG_COMMONDIRECTORY));
    EXPECT_EQ(H("prepfolders\\prepfolders"), Main(OS_CFGTAG_USERDIRECTORY));
    EXPECT_EQ(strLog, Main(OS_CFGTAG_LOGDIRECTORY));
    EXPECT_EQ(strLog + "\\tmp", Main(OS_CFGTAG_TMPDIRECTORY));
    EXPECT_EQ(strLog + "\\prepfolders.log", Main(OS_CFGTAG_ORB_LOG));
    EXPECT_EQ(strLog + "\\firmware\\", std::string(impl.m_szFwDirectory));
    EXPECT_EQ(H("prepfolders\\prepfolders\\prepfolders.ini"), Main(OS_CFGTAG_CONST_INI));
    EXPECT_EQ(H("prepfolders\\prepfolders\\setup001.ini"), Main(OS_CFGTAG_SETUP001_INI));
    EXPECT_EQ("", Main(OS_CFGTAG_MODELDIRECTORY)) << "an application hands on no model";
    for (const char* szFolder : {"", "common", "prepfolders\\common", "prepfolders\\prepfolders"})
        EXPECT_TRUE(ostest::PathExists(H(szFolder))) << szFolder;
    EXPECT_TRUE(ostest::PathExists(strLog + "\\log.lock")) << "the owner holds its log folder";

    // Module facts and built-in values.
    char szExe[MAX_PATH];
    GetModuleFileNameA(nullptr, szExe, MAX_PATH);
    // Compared without case, since the module path and the stored path may differ only in case.
    EXPECT_EQ(0, _stricmp(szExe, Main(OS_CFGTAG_DRIVERPATH).c_str()));
    EXPECT_EQ("test_cfg.exe", Main(OS_CFGTAG_DRIVERNAME));
    EXPECT_EQ("3", Main(OS_CFGTAG_LOGBACKUP));
    EXPECT_EQ("177592500", Main(OS_CFGTAG_FORCEIMAGECACHEMEMORY));
    EXPECT_EQ("03", Main(OS_CFGTAG_VERSION_MAJORNUM));
    EXPECT_EQ("Win7", Main(OS_CFGTAG_OSNAME));
    EXPECT_EQ("false", std::string(g_poscfg->Get(OS_CFGSECTION_SIMULATION, 32)));
    // The branding of this program's BRAND resource.
    EXPECT_STREQ("orb_tarvo", impl.m_szCompanyDirectory) << "TARVO in any case is the orb_tarvo folder";
    EXPECT_EQ("TARVO", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAMESHORT)));
    EXPECT_EQ("Acme Corp", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME)));
    EXPECT_EQ("Acme Corp", Main(OS_CFGTAG_MANUFACTURER));
    EXPECT_EQ("Acme Corp Imaging", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_PRODUCTFAMILY)));
    EXPECT_EQ("(c) Acme", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COPYRIGHT)));
    EXPECT_EQ("Scan Pro", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_PRODUCTNAME)));
    EXPECT_EQ(128u, strlen(g_poscfg->Get(OS_CFGSECTION_ORB_ALL, 172)));
    EXPECT_EQ(szExe, Main(OS_CFGTAG_APPLICATION));

    // Stopped here to see what the stop removes; TearDown stops again.
    OsServicesStop();
    // The lock went with the configuration, so the empty log folder went too.
    EXPECT_FALSE(ostest::PathExists(strLog));
    EXPECT_TRUE(ostest::PathExists(H("prepfolders\\prepfolders")));
}

// tool.ini sits in the user folder H\tool\tool, created before the start so that the start finds
// it.
TEST_F(Defaults, IniFileOverridesDefaultsButNotFolders)
{
    std::string strUser = H("tool\\tool");
    OsFileCreateDirectory(strUser.c_str(), nullptr);
    ostest::WriteFile(strUser + "\\tool.ini",
              "; settings\r\n[dsFiles]\r\nDebug=4\r\nLogBackup = 7\r\nForceTiffVersion=   5  \r\n"
              "UserRootDirectory=c:\\elsewhere\r\nDesktopDirectory=c:\\desk\r\n[Unknown]\r\nMagic=9\r\n"
              "[dsIdentity]\r\nForceProgramName=paint shop pro\r\n[SupportedSizes]\r\nN3=A4\r\n");
    Start("tool");
    EXPECT_EQ("4", Main(OS_CFGTAG_DEBUG));
    EXPECT_EQ("3", Main(OS_CFGTAG_LOGBACKUP)) << "a key with a blank before '=' is not known";
    // Leading blanks of a value are dropped, trailing ones kept: "   5  " reads as "5  ".
    EXPECT_EQ("5  ", Main(OS_CFGTAG_FORCETIFFVERSION));
    EXPECT_EQ("0", Main(OS_CFGTAG_MAGIC)) << "keys under an unknown section are ignored";
    // The INI's UserRootDirectory does not move the folders, while the DesktopDirectory setting
    // does apply.
    EXPECT_EQ(H("tool"), Main(OS_CFGTAG_USERROOTDIRECTORY));
    EXPECT_EQ("c:\\desk", Main(OS_CFGTAG_DESKTOPDIRECTORY));
    EXPECT_EQ("A4", std::string(g_poscfg->Get(OS_CFGSECTION_SUPPORTEDSIZES, 201)));
    // ForceProgramName sets the application text and, for this name, the PSP flag but not the
    // PLEXA one.
    EXPECT_EQ("paint shop pro", Main(OS_CFGTAG_APPLICATION));
    EXPECT_EQ("1", Main(OS_CFGTAG_APPLICATIONPSP));
    EXPECT_EQ("0", Main(OS_CFGTAG_APPLICATIONPLEXA));
}

// For the name "orb" the user folder is H\orb\twain, not H\orb\orb, and const.ini is read from
// there.
TEST_F(Defaults, ConstIniWinsAndOrbLivesInTwain)
{
    std::string strUser = H("orb\\twain");
    OsFileCreateDirectory(strUser.c_str(), nullptr);
    ostest::WriteFile(strUser + "\\const.ini", "[dsFiles]\r\nForceNetRetry=9\r\n");
    Start("orb");
    EXPECT_EQ(strUser, Main(OS_CFGTAG_USERDIRECTORY));
    EXPECT_EQ(strUser + "\\const.ini", Main(OS_CFGTAG_CONST_INI));
    EXPECT_EQ("9", Main(OS_CFGTAG_FORCENETRETRY));
}

TEST_F(Defaults, OversizedIniFileLeavesTheDefaults)
{
    std::string strUser = H("big\\big");
    OsFileCreateDirectory(strUser.c_str(), nullptr);
    // The file passes 65536 bytes, so none of it is read and ForceNetRetry keeps its default of 2
    // even though it stands first.
    ostest::WriteFile(strUser + "\\big.ini", "[dsFiles]\nForceNetRetry=9\n" + std::string(65536, ';'));
    Start("big");
    EXPECT_EQ("2", Main(OS_CFGTAG_FORCENETRETRY));
}

TEST_F(Defaults, DriverFoldersAndLogPaths)
{
    // Started as a driver, whose user folder lies below its family folder instead of below its own
    // name.
    Start("scandrv", "driver");
    // A driver's family is the folder of its module: here the tests' own.
    std::string strFamily = Main(OS_CFGTAG_MODELDIRECTORYREAL);
    EXPECT_EQ(strFamily, Main(OS_CFGTAG_MODELDIRECTORY));
    EXPECT_EQ(H(strFamily + "\\scandrv"), Main(OS_CFGTAG_USERDIRECTORY));
    EXPECT_EQ(std::string(g_poscfg->m_poscfgimpl->m_szFwDirectory), Main(OS_CFGTAG_FW_LOGPATH));
    // The firmware log path ends in a backslash, so names can be appended to it directly.
    EXPECT_EQ('\\', Main(OS_CFGTAG_FW_LOGPATH).back());
}

TEST_F(Defaults, CompanyNameNamesTheFolderOnlyWhenItIsOne)
{
    // Destroys the member and builds a new one in its place with another value; the fixture's own
    // destructor later runs on the new object.
    m_company.~EnvScope();
    new (&m_company) ostest::EnvScope("ORB_COMPANYNAMESHORT", "..\\escape");
    // "..\escape" is no plain folder name, so the folder stays orb_tarvo while the company name
    // still comes from BRAND.
    Start("brand");
    EXPECT_STREQ("orb_tarvo", g_poscfg->m_poscfgimpl->m_szCompanyDirectory);
    EXPECT_EQ("Acme Corp", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME))) << "from BRAND";
    OsServicesStop();

    // Set directly between the two starts; the second start reads the new value.
    SetEnvironmentVariableA("ORB_COMPANYNAMESHORT", "Acme");
    Start("brand");
    // A valid short name names the folder and also replaces the company name, the short name and
    // the manufacturer.
    EXPECT_STREQ("Acme", g_poscfg->m_poscfgimpl->m_szCompanyDirectory);
    EXPECT_EQ("Acme", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAME)));
    EXPECT_EQ("Acme", std::string(g_poscfg->Get(OS_CFGSECTION_BRAND, OS_CFGTAG_COMPANYNAMESHORT)));
    EXPECT_EQ("Acme", Main(OS_CFGTAG_MANUFACTURER));
    // ORB_SHGETFOLDERPATH is the home folder itself: no company folder below it.
    EXPECT_EQ(H("brand"), Main(OS_CFGTAG_USERROOTDIRECTORY));
}

// LogBackup=1 keeps one old unheld run: of the old runs 002 and 003, the newer 003 stays and 002
// goes, while 001 is held through its lock.
TEST_F(Defaults, HousekeepingPrunesOldUnheldLogFolders)
{
    std::string strUser = H("keep\\keep");
    OsFileCreateDirectory(strUser.c_str(), nullptr);
    ostest::WriteFile(strUser + "\\keep.ini", "[dsFiles]\r\nLogBackup=1\r\n");
    // Three old runs and one that is still held; a young one and a file.
    FILETIME ftOld = {};
    // A fixed time far in the past, set as the last write time of each old run.
    SYSTEMTIME stOld = {2020, 1, 0, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&stOld, &ftOld);
    for (const char* szRun : {"log.20200101000000001", "log.20200101000000002", "log.20200101000000003"})
    {
        std::string strRun = strUser + "\\" + szRun;
        CreateDirectoryA(strRun.c_str(), nullptr);
        ostest::WriteFile(strRun + "\\old.log", "x");
        // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder handle; the time is set after
        // old.log is written, since adding a file changes the folder's time.
        HANDLE h = CreateFileA(strRun.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        SetFileTime(h, nullptr, nullptr, &ftOld);
        CloseHandle(h);
    }
    std::string strHeld = strUser + "\\log.20200101000000001";
    // Share mode 0 holds log.lock exclusively, as a running owner would.
    HANDLE hheld = CreateFileA((strHeld + "\\log.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               0, nullptr);
    // Its name sorts last, but its folder time is now, so age is judged by that time.
    std::string strYoung = strUser + "\\log.20991231000000000";
    CreateDirectoryA(strYoung.c_str(), nullptr);
    ostest::WriteFile(strUser + "\\log.txt", "a file");

    Start("keep");
    EXPECT_TRUE(ostest::PathExists(strUser + "\\log.20200101000000003")) << "the newest old run is kept";
    EXPECT_FALSE(ostest::PathExists(strUser + "\\log.20200101000000002"));
    EXPECT_TRUE(ostest::PathExists(strHeld)) << "another process holds it";
    EXPECT_TRUE(ostest::PathExists(strYoung)) << "younger than ten seconds";
    EXPECT_TRUE(ostest::PathExists(strUser + "\\log.txt"));
    CloseHandle(hheld);
}

// A held run folder whose "log.lock" path passes the limit while the folder
// and its other files fit: the probe once went to a cut path, found nothing
// there and emptied the folder that another process held.
TEST(Housekeeping, KeepsAHeldFolderWhoseLockPathDoesNotFit)
{
    ostest::TempFolder temp;
    // H\keep\keep is 231 characters, so each run folder below it is 253:
    // "<run>\a" fits a path buffer, "<run>\log.lock" does not.
    std::string strHome = temp.Join(std::string(221 - temp.Path().size() - 1, 'h'));
    std::string strUser = strHome + "\\keep\\keep";
    ASSERT_EQ(231u, strUser.size());
    ASSERT_EQ(OS_STS_SUCCESS, OsFileCreateDirectory(strUser.c_str(), nullptr));
    ostest::WriteFile(strUser + "\\keep.ini", "[dsFiles]\r\nLogBackup=0\r\n");
    std::string strHeld = strUser + "\\log.20200101000000001";
    ASSERT_TRUE(CreateDirectoryA(strHeld.c_str(), nullptr));
    ostest::WriteFile(strHeld + "\\a", "kept");
    // The holder reaches its lock through the long form of the path.
    std::string strLock = "\\\\?\\" + strHeld + "\\log.lock";
    std::wstring wstrLock(strLock.begin(), strLock.end());
    HANDLE hheld = CreateFileW(wstrLock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hheld);
    // Old enough to prune once its files are in place.
    FILETIME ftOld = {};
    SYSTEMTIME stOld = {2020, 1, 0, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&stOld, &ftOld);
    HANDLE hfolder = CreateFileA(strHeld.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    SetFileTime(hfolder, nullptr, nullptr, &ftOld);
    CloseHandle(hfolder);
    {
        // The environment is set only inside this block and restored before the checks.
        ostest::EnvScope folders("ORB_SHGETFOLDERPATH", strHome.c_str());
        ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
        ostest::EnvScope company("ORB_COMPANYNAMESHORT", nullptr);
        ostest::EnvScope debug("ORB_DEBUG", nullptr);
        OsServicesSetRegistration("<uniquename>keep</uniquename><entity>application</entity>");
        OsServicesStart(nullptr);
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
    // The file is still there, so the held folder was not emptied.
    EXPECT_EQ("kept", ostest::ReadFile(strHeld + "\\a"));
    CloseHandle(hheld);
}

// ResolveDirectories on an object that was never started: the base is the redirected folder, the
// family the name of the folder holding the test program, and the upper one the name of that
// folder's parent.
TEST(DirectoryQuery, BaseAndFamilyOfAScratchObject)
{
    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    COsCfgImpl scratch("zavu", OS_CFGENTITY_UTILITY);
    char szBase[OS_PATH_SIZE];
    char szFamily[64];
    char szUpper[64];
    ASSERT_EQ(OS_STS_SUCCESS, scratch.ResolveDirectories(szBase, sizeof(szBase), szFamily, sizeof(szFamily), szUpper,
                                                         sizeof(szUpper)));
    EXPECT_EQ(temp.Path(), szBase);
    char szExe[MAX_PATH];
    GetModuleFileNameA(nullptr, szExe, MAX_PATH);
    std::string strFolder(szExe);
    // For "C:\a\b\c\test_cfg.exe" this cut leaves "C:\a\b\c", the family is "c", the next cut
    // leaves "C:\a\b" and the upper name is "b".
    strFolder.resize(strFolder.find_last_of('\\'));
    std::string strFamily = strFolder.substr(strFolder.find_last_of('\\') + 1);
    strFolder.resize(strFolder.find_last_of('\\'));
    EXPECT_EQ(0, _stricmp(strFamily.c_str(), szFamily));
    EXPECT_EQ(0, _stricmp(strFolder.substr(strFolder.find_last_of('\\') + 1).c_str(), szUpper));
    EXPECT_EQ(OS_STS_FAILURE, COsCfgImpl("x", OS_CFGENTITY_NONE).ResolveDirectories()) << "no entity, no tree";
}
