// Service start and stop: registration documents, inherited service arguments,
// the log-owner decision and the document handed on to children.
#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_coslocale.h"
#include "os_coslog.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace
{
// Registration document for an application named prepfolders, with no level, log file or version;
// most tests start the services with it.
const char s_szPrepfolders[] =
    "<arguments>\n\t<uniquename>prepfolders</uniquename>\n\t<entity>application</entity>\n</arguments>";

// Builds the child document in the exact layout the services compose when no model folder is
// involved: no <logmodel> element, tab-indented lines. For example, ("c:\\logs", 7, "scanhost")
// gives <logpath>c:\logs</logpath>, <loglevel>7</loglevel> and
// <callersuniquename>scanhost</callersuniquename> inside <arguments>.
std::string ThreeElementDocument(const char* a_szPath, int a_iLevel, const char* a_szCaller)
{
    return std::string("<arguments>\n\t<logpath>") + a_szPath + "</logpath>\n\t<loglevel>" +
           std::to_string(a_iLevel) + "</loglevel>\n\t<callersuniquename>" + a_szCaller +
           "</callersuniquename>\n</arguments>";
}

// With a null buffer the call returns the size the value needs, so any positive result means set;
// a zero result counts as set unless the last error is ERROR_ENVVAR_NOT_FOUND, which is only read
// after a zero result because of the short-circuit.
bool VariableIsSet(const char* a_szName)
{
    return GetEnvironmentVariableA(a_szName, nullptr, 0) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// The buffer starts empty, so an absent variable reads as an empty string; values longer than 4095
// characters do not fit.
std::string Variable(const char* a_szName)
{
    char sz[4096] = "";
    GetEnvironmentVariableA(a_szName, sz, sizeof(sz));
    return sz;
}

// Every test starts from an environment without inherited service settings
// and leaves the services stopped.
class ServicesStart : public testing::Test
{
protected:
    // A fresh folder per test, used as the root for every folder the services resolve.
    ostest::TempFolder m_temp;
    // Declared after m_temp so that member order constructs it from an existing folder path.
    ostest::StartEnvironment m_environment{m_temp.Path()};

    // The registration must be set before OsServicesStart, which reads it; a_szArguments is the
    // start argument document and stays null unless a test passes one.
    void Start(const char* a_szRegistration, const char* a_szArguments = nullptr)
    {
        OsServicesSetRegistration(a_szRegistration);
        OsServicesStart(a_szArguments);
    }
    // Also runs after a failed ASSERT, so a test that stops early still leaves the services
    // stopped and the registration cleared for the next test.
    void TearDown() override
    {
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
    const OsServicesStartInfo& Info() { return OsServicesGetStartInfo(); }
};
}  // namespace

// One start and stop of a plain application walks through every process-wide object the start
// creates and the stop removes.
TEST_F(ServicesStart, ApplicationWithEmptyEnvironmentOwnsTheLogAndComposesTheChildDocument)
{
    EXPECT_FALSE(OsServicesIsStarted());
    Start(s_szPrepfolders);
    EXPECT_TRUE(OsServicesIsStarted());
    EXPECT_TRUE(Info().m_bLogOwner);
    EXPECT_STREQ("prepfolders", Info().m_szUniqueName);
    EXPECT_EQ(OS_CFGENTITY_APPLICATION, Info().m_eoscfgentity);
    // ASSERT rather than EXPECT because the next line dereferences the configuration.
    ASSERT_NE(nullptr, g_poscfg);
    EXPECT_STREQ("prepfolders", g_poscfg->m_poscfgimpl->m_szUniqueName);
    ASSERT_NE(nullptr, g_poslocale);
    EXPECT_EQ(OS_LANGUAGE_ENGLISH_USA, g_poslocale->GetLanguage());
    ASSERT_NE(nullptr, g_posmem);
    EXPECT_EQ(OS_MEM_METHOD_GLOBALALLOC, g_posmem->m_posmemimpl->pod.m_eosmemmethod);
    // The run's log folder and the level of Debug go to the children.
    std::string strLog = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
    // A position of 0 means the log folder starts with this prefix; the text after "log." differs
    // from run to run, so only the prefix is compared.
    EXPECT_EQ(0u, strLog.find(m_temp.Join("prepfolders\\prepfolders\\log.")));
    // Level 0 because neither a settings file nor ORB_DEBUG gives a Debug value; the caller is the
    // program itself since it owns the run.
    EXPECT_EQ(ThreeElementDocument(strLog.c_str(), 0, "prepfolders"), OsServicesGetArguments());
    // An application resolves no model folder, which is why the document above has no <logmodel>.
    EXPECT_STREQ("", g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY));
    // The document is handed on only when a library or a child is started.
    EXPECT_FALSE(VariableIsSet("ORB_OSSERVICESARGUMENTS"));

    // Exporting writes the composed document into ORB_OSSERVICESARGUMENTS, byte for byte.
    ExportServiceArguments();
    EXPECT_EQ(ThreeElementDocument(strLog.c_str(), 0, "prepfolders"), Variable("ORB_OSSERVICESARGUMENTS"));

    OsServicesStop();
    EXPECT_FALSE(OsServicesIsStarted());
    // The owner takes its document out of the environment again and everything is reset.
    EXPECT_FALSE(VariableIsSet("ORB_OSSERVICESARGUMENTS"));
    EXPECT_EQ(nullptr, g_poscfg);
    EXPECT_EQ(nullptr, g_poslocale);
    EXPECT_EQ(nullptr, g_posmem);
    EXPECT_STREQ("", OsServicesGetArguments());
    EXPECT_STREQ("", Info().m_szUniqueName);
    EXPECT_FALSE(Info().m_bLogOwner);
}

// The settings file is written into the program's user folder before the start, so its Debug=1 is
// read while starting.
TEST_F(ServicesStart, TheRunIsLoggedIntoItsLogFolder)
{
    // The level that stays after the start is the configuration's Debug.
    std::string strUser = m_temp.Join("prepfolders\\prepfolders");
    OsFileCreateDirectory(strUser.c_str(), nullptr);
    ostest::WriteFile(strUser + "\\prepfolders.ini", "[dsFiles]\r\nDebug=1\r\n");
    Start(s_szPrepfolders);
    ASSERT_NE(nullptr, g_poslog);
    // Read before the stop, which deletes the configuration that holds the path.
    std::string strLogFile = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ORB_LOG);
    EXPECT_EQ(1, g_poslog->GetDebug());
    OsServicesStop();
    // The file is read only after the stop has deleted the logger, so the stop's own line is
    // already in it.
    EXPECT_EQ(nullptr, g_poslog);
    std::string strLog = ostest::ReadFile(strLogFile);
    EXPECT_EQ(0u, strLog.find("00000 ")) << "the file opens with the header";
    EXPECT_NE(std::string::npos, strLog.find("### systemInfo <"));
    EXPECT_NE(std::string::npos, strLog.find("ORB_OSSERVICESARGUMENTS after...<<arguments>"));
    EXPECT_NE(std::string::npos, strLog.find("### OsServicesStop...\r\n"));
}

// Each row is one start: ORB_DEBUG, the registration's level and the settings file combine; the
// row with 8 and Debug=1 gives 9, and 1 with <loglevel>8 also gives 9.
TEST_F(ServicesStart, DebugFromTheEnvironmentStaysOnAfterTheStartAndGoesToTheChildren)
{
    // The level after the start, and the one in the children's document, is
    // the configured Debug combined with ORB_DEBUG and <loglevel>. (Levels
    // without the bits that the logger latches and removes, such as 4.)
    const struct
    {
        const char* m_szDebug;      // ORB_DEBUG
        const char* m_szLogLevel;   // the registration's <loglevel>
        const char* m_szIni;        // Debug in the program's settings file
        // Expected level, both from the logger and in the child document.
        int32_t m_lLevel;
    } acases[] = {
        {"1", "", nullptr, 1},
        {"8", "", "1", 9},
        {"1", "<loglevel>8</loglevel>", nullptr, 9},
        {nullptr, "", "1", 1},
        {nullptr, "", nullptr, 0},
    };
    std::string strUser = m_temp.Join("prepfolders\\prepfolders");
    for (const auto& c : acases)
    {
        SCOPED_TRACE(std::string(c.m_szDebug ? c.m_szDebug : "-") + " " + c.m_szLogLevel);
        // The rows with a null ORB_DEBUG are the starts without that variable.
        ostest::EnvScope debug("ORB_DEBUG", c.m_szDebug);
        // Removes the previous row's settings file, so a Debug value never carries over into the
        // next row.
        ostest::RemoveTree(strUser);
        if (c.m_szIni)
        {
            OsFileCreateDirectory(strUser.c_str(), nullptr);
            ostest::WriteFile(strUser + "\\prepfolders.ini", std::string("[dsFiles]\r\nDebug=") + c.m_szIni + "\r\n");
        }
        // The registration has no <arguments> wrapper; the elements are found without it.
        std::string strRegistration =
            std::string("<uniquename>prepfolders</uniquename><entity>application</entity>") + c.m_szLogLevel;
        Start(strRegistration.c_str());
        ASSERT_NE(nullptr, g_poslog);
        EXPECT_EQ(c.m_lLevel, g_poslog->GetDebug());
        std::string strLog = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
        // The children receive the combined level, not only the configured one.
        EXPECT_EQ(ThreeElementDocument(strLog.c_str(), c.m_lLevel, "prepfolders"), OsServicesGetArguments());
        OsServicesStop();
    }
}

// The inherited caller name is compared with the program's own unique name without regard to case:
// a match joins the existing run, any other name starts a run of its own.
TEST_F(ServicesStart, InheritedDocumentDecidesTheLogOwner)
{
    const struct
    {
        const char* m_szCaller;
        bool m_bOwner;
    } acases[] = {
        {"prepfolders", false},
        {"PrepFolders", false},   // the same process name in another case
        {"scanhost", true},       // started by another program: a run of its own
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szCaller);
        // Path and level are the same in every row, so only the caller name decides ownership.
        std::string strInherited = ThreeElementDocument("c:\\logs", 7, c.m_szCaller);
        ostest::EnvScope inherited("ORB_OSSERVICESARGUMENTS", strInherited.c_str());
        Start(s_szPrepfolders);
        EXPECT_EQ(c.m_bOwner, Info().m_bLogOwner);
        EXPECT_STREQ(c.m_szCaller, Info().m_szCallersUniqueName);
        OsServicesStop();
        // Only the owner removes the variable at the stop.
        EXPECT_EQ(!c.m_bOwner, VariableIsSet("ORB_OSSERVICESARGUMENTS"));
    }
}

TEST_F(ServicesStart, UnicodeVariableIsReadWhenTheNarrowOneIsEmpty)
{
    // "Scanner-Überwachung" with a Japanese suffix, set through the wide interface.
    const wchar_t wszCaller[] = L"Scanner-\x00dc" L"berwachung\x30b9\x30ad\x30e3\x30ca";
    std::wstring wstrDocument = std::wstring(L"<arguments>\n\t<logpath>c:\\l</logpath>\n\t<loglevel>3</loglevel>\n\t"
                                             L"<callersuniquename>") +
                                wszCaller + L"</callersuniquename>\n</arguments>";
    // ORB_OSSERVICESARGUMENTS is not set here, so the services fall back to the wide-character
    // variable.
    SetEnvironmentVariableW(L"ORB_OSSERVICESARGUMENTSUNICODE", wstrDocument.c_str());
    Start(s_szPrepfolders);
    // The caller name arrives as UTF-8: U+00DC becomes two bytes and each of the four U+30xx
    // characters three; the split after \x9c again keeps b out of the escape.
    EXPECT_STREQ("Scanner-\xc3\x9c" "berwachung\xe3\x82\xb9\xe3\x82\xad\xe3\x83\xa3\xe3\x83\x8a",
                 Info().m_szCallersUniqueName);
    // The converted caller differs from prepfolders, so this process owns the run.
    EXPECT_TRUE(Info().m_bLogOwner);
}

// Each row is a registration and the log file, log filter and memory method it must yield:
// _T("...") wrappers are stripped, null in any case and 0 mean empty, an element without its
// closing text, or with the closing text before the opening one, is empty, and a method name is
// matched exactly.
TEST_F(ServicesStart, RegistrationElements)
{
    const struct
    {
        const char* m_szName;
        const char* m_szRegistration;
        const char* m_szLogFile;
        const char* m_szFilter;
        EOSMEMMETHOD m_eosmemmethod;
    } acases[] = {
        {"plain", "<uniquename>a</uniquename><logfile>c:\\x\\a.log</logfile><logfilter>cfg mem</logfilter>",
         "c:\\x\\a.log", "cfg mem", OS_MEM_METHOD_GLOBALALLOC},
        {"wrapped", "<uniquename>a</uniquename><logfile>_T(\"c:\\x\\b.log\")</logfile>"
                    "<logfilter>_T(\"xml\")</logfilter>", "c:\\x\\b.log", "xml", OS_MEM_METHOD_GLOBALALLOC},
        {"null in any case", "<logfile>NuLl</logfile><logfilter>null</logfilter>", "", "",
         OS_MEM_METHOD_GLOBALALLOC},
        {"zero", "<logfile>0</logfile><logfilter>_T(\"0\")</logfilter>", "", "", OS_MEM_METHOD_GLOBALALLOC},
        {"closing text missing", "<logfile>c:\\x.log<logfilter>f</logfilter>", "", "f",
         OS_MEM_METHOD_GLOBALALLOC},
        {"closing text before opening", "</logfile><logfile>c:\\x.log</logfile>", "", "",
         OS_MEM_METHOD_GLOBALALLOC},
        {"malloc", "<memorymethod>OS_MEM_METHOD_MALLOC</memorymethod>", "", "", OS_MEM_METHOD_MALLOC},
        {"other method", "<memorymethod>OS_MEM_METHOD_GLOBALALLOC</memorymethod>", "", "",
         OS_MEM_METHOD_GLOBALALLOC},
        {"unknown method", "<memorymethod>os_mem_method_malloc</memorymethod>", "", "",
         OS_MEM_METHOD_GLOBALALLOC},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szName);
        // Several rows have no <uniquename>; the start still succeeds and creates the memory
        // service.
        Start(c.m_szRegistration);
        EXPECT_STREQ(c.m_szLogFile, Info().m_szLogFile);
        EXPECT_STREQ(c.m_szFilter, Info().m_szLogFilter);
        EXPECT_EQ(c.m_eosmemmethod, Info().m_eosmemmethod);
        ASSERT_NE(nullptr, g_posmem);
        // The memory service itself is created with the method the registration named, not only
        // the start info.
        EXPECT_EQ(c.m_eosmemmethod, g_posmem->m_posmemimpl->pod.m_eosmemmethod);
        OsServicesStop();
    }
}

// Entity names are matched case-sensitively: "Application" and an unknown "service" both give
// OS_CFGENTITY_NONE.
TEST_F(ServicesStart, EntityKinds)
{
    const struct
    {
        const char* m_szEntity;
        EOSCFGENTITY m_eoscfgentity;
    } acases[] = {
        {"application", OS_CFGENTITY_APPLICATION}, {"driver", OS_CFGENTITY_DRIVER},
        {"dll", OS_CFGENTITY_DLL},                 {"Application", OS_CFGENTITY_NONE},
        {"service", OS_CFGENTITY_NONE},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szEntity);
        std::string strRegistration = std::string("<uniquename>kind</uniquename><entity>") + c.m_szEntity + "</entity>";
        Start(strRegistration.c_str());
        EXPECT_EQ(c.m_eoscfgentity, Info().m_eoscfgentity);
        ASSERT_NE(nullptr, g_poscfg);
        EXPECT_EQ(c.m_eoscfgentity, g_poscfg->m_poscfgimpl->m_eoscfgentity);
        OsServicesStop();
    }
}

// A driver composes <logmodel> with its resolved model folder, placed between <logpath> and
// <loglevel>.
TEST_F(ServicesStart, DriverHandsOnItsModelFolder)
{
    Start("<uniquename>drv</uniquename><entity>driver</entity>");
    std::string strModel = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
    ASSERT_FALSE(strModel.empty());
    std::string strExpected = std::string("<arguments>\n\t<logpath>") +
                              g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) + "</logpath>\n\t<logmodel>" +
                              strModel + "</logmodel>\n\t<loglevel>0</loglevel>\n\t<callersuniquename>drv" +
                              "</callersuniquename>\n</arguments>";
    EXPECT_EQ(strExpected, OsServicesGetArguments());
    EXPECT_TRUE(Info().m_bLogOwner);
}

// Without <entity> the entity is NONE and no child document is composed, yet the configuration is
// still created.
TEST_F(ServicesStart, UnrecognisedEntityComposesNoChildDocument)
{
    Start("<uniquename>nobody</uniquename>");
    EXPECT_STREQ("", OsServicesGetArguments());
    EXPECT_NE(nullptr, g_poscfg);
}

// The start info keeps at most 63 characters of the unique name, so 100 characters come back as
// 63.
TEST_F(ServicesStart, UniqueNameIsCutTo63Characters)
{
    std::string strName(100, 'n');
    std::string strRegistration = "<uniquename>" + strName + "</uniquename><entity>application</entity>";
    Start(strRegistration.c_str());
    EXPECT_EQ(std::string(63, 'n'), Info().m_szUniqueName);
}

// A unique name that cannot be one folder name (a device, a trailing dot, a
// path) resolves no folders: the start goes on without a tree, creating
// nothing, rather than put the program's files on a device or elsewhere.
TEST_F(ServicesStart, AUniqueNameThatIsNoFolderNameResolvesNoFolders)
{
    // A reserved device name, a device name with an extension, a trailing dot and a path that
    // climbs a level.
    for (const char* szName : {"nul", "com1.log", "name.", "..\\up"})
    {
        SCOPED_TRACE(szName);
        std::string strRegistration = std::string("<uniquename>") + szName + "</uniquename><entity>application</entity>";
        Start(strRegistration.c_str());
        ASSERT_NE(nullptr, g_poscfg);
        // An empty user folder means no folder tree was resolved for this name.
        EXPECT_STREQ("", g_poscfg->m_poscfgimpl->m_szUserDirectory);
        OsServicesStop();
        WIN32_FIND_DATAA data;
        // Lists the test's root folder after the stop to prove the start created no files or
        // folders there.
        HANDLE hfind = FindFirstFileA((m_temp.Path() + "\\*").c_str(), &data);
        int iEntries = 0;
        if (hfind != INVALID_HANDLE_VALUE)
        {
            // The bool converts to 1 for every entry other than . and .., so iEntries counts real
            // entries.
            do iEntries += strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0;
            while (FindNextFileA(hfind, &data));
            FindClose(hfind);
        }
        EXPECT_EQ(0, iEntries) << "nothing is created";
    }
}

// Levels combine bit by bit: 4 with <loglevel>1 gives 5, and 260 with 4 stays 260 because 4 is
// already among its bits; "0x10" is read in decimal and stops at the x, giving 0, and an empty
// ORB_DEBUG adds nothing.
TEST_F(ServicesStart, DebugVariableAndLogLevelCombine)
{
    const struct
    {
        const char* m_szDebug;
        const char* m_szRegistration;
        int32_t m_lLevel;
    } acases[] = {
        {"4", "<loglevel>1</loglevel>", 5},
        {nullptr, "<loglevel>1</loglevel>", 1},
        {"0x10", "", 0},   // read as a decimal number
        {"260", "<loglevel>4</loglevel>", 260},
        {"", "", 0},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szRegistration);
        ostest::EnvScope debug("ORB_DEBUG", c.m_szDebug);
        Start(c.m_szRegistration);
        EXPECT_EQ(c.m_lLevel, Info().m_lLevel);
        OsServicesStop();
    }
}

// Version texts: major, minor, patch, day and month are padded to two digits, the build is not
// padded, the year to four digits; elements missing from a <version> block stay empty.
TEST_F(ServicesStart, VersionBlock)
{
    const struct
    {
        const char* m_szName;
        const char* m_szRegistration;
        const char* m_aszExpected[7];
    } acases[] = {
        {"full", "<version><major>3</major><minor>5</minor><patch>2</patch><build>117</build><day>9</day>"
                 "<month>12</month><year>26</year></version>",
         {"03", "05", "02", "117", "09", "12", "0026"}},
        {"partial", "<version><major>1</major><year>2026</year></version>", {"01", "", "", "", "", "", "2026"}},
        // Without <version>: the file version of this test program's version resource.
        {"from the module", "<uniquename>v</uniquename>", {"03", "05", "02", "17", "00", "00", "0000"}},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szName);
        Start(c.m_szRegistration);
        // OS_CFG_VERSIONTEXTS texts, one for each of the seven expected strings per row.
        for (int i = 0; i < OS_CFG_VERSIONTEXTS; ++i)
        {
            EXPECT_STREQ(c.m_aszExpected[i], Info().m_aszVersion[i]) << i;
            ASSERT_NE(nullptr, g_poscfg);
            EXPECT_STREQ(c.m_aszExpected[i], g_poscfg->m_poscfgimpl->m_aszVersion[i]) << i;
        }
        OsServicesStop();
    }
}

// A child program without a version resource is started with its folders redirected into a
// temporary folder, and prints its version texts joined by commas.
TEST(ServicesVersion, ProgramWithoutVersionResourceGivesZeros)
{
    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    ostest::ProcessResult result = ostest::RunProcess(ostest::SiblingProgram("cfg_child.exe") + " version");
    ASSERT_EQ(0u, result.m_dwExitCode);
    // Only the first output line is compared; with no line break, find_first_of gives npos and
    // substr keeps the whole output.
    EXPECT_EQ("00,00,00,00,00,00,0000", result.m_strOutput.substr(0, result.m_strOutput.find_first_of("\r\n")));
}

// With <inherit>false</inherit> nothing is composed at the start, and BuildChildArguments neither
// composes a document nor replaces the stored log folder.
TEST_F(ServicesStart, InheritFalseLeavesTheDocumentAlone)
{
    Start("<uniquename>quiet</uniquename><entity>application</entity><inherit>false</inherit>");
    EXPECT_STREQ("", OsServicesGetArguments());
    BuildChildArguments("c:\\logs", "model", "3");
    EXPECT_STREQ("", OsServicesGetArguments());
    // The configuration still answers with its own log folder, not the c:\logs passed above.
    EXPECT_STREQ(g_poscfg->m_poscfgimpl->m_szLogDirectory, g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
}

// BuildChildArguments stores the log path and model folder in the configuration and composes the
// document with <logmodel> and the given level.
TEST_F(ServicesStart, BuildChildArgumentsStoresPathAndModelUntilTheStop)
{
    Start(s_szPrepfolders);
    {
        // The caller's buffers go away; the configuration keeps its own copies.
        std::string strPath = "c:\\logs\\run";
        std::string strModel = "family";
        BuildChildArguments(strPath.c_str(), strModel.c_str(), "12");
        // The caller's strings are changed after the call; the stored values must not change with
        // them.
        strPath.assign("overwritten");
        strModel.assign("overwritten");
    }
    EXPECT_STREQ("c:\\logs\\run", g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
    EXPECT_STREQ("family", g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY));
    EXPECT_STREQ("<arguments>\n\t<logpath>c:\\logs\\run</logpath>\n\t<logmodel>family</logmodel>\n\t"
                 "<loglevel>12</loglevel>\n\t<callersuniquename>prepfolders</callersuniquename>\n</arguments>",
                 OsServicesGetArguments());

    // Passing the stored values again keeps them; the logger keeps the level it was given.
    BuildChildArguments(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY), nullptr, nullptr);
    EXPECT_EQ(ThreeElementDocument("c:\\logs\\run", 12, "prepfolders"), OsServicesGetArguments());
}

// Without a configuration the document is still composed from the arguments alone, with an empty
// caller name even though a registration is set.
TEST_F(ServicesStart, BuildChildArgumentsWithoutConfigurationUsesItsArguments)
{
    ASSERT_EQ(nullptr, g_poscfg);
    OsServicesSetRegistration(s_szPrepfolders);
    BuildChildArguments("d:\\log", "m1", "5");
    EXPECT_STREQ("<arguments>\n\t<logpath>d:\\log</logpath>\n\t<logmodel>m1</logmodel>\n\t<loglevel>5</loglevel>\n\t"
                 "<callersuniquename></callersuniquename>\n</arguments>",
                 OsServicesGetArguments());
}

// Local items are passed as the addresses of a section table, a tag table and a data array; the
// entry for (section, tag) sits at (section - 1000) * tag rows + (tag - 1000). With two tag rows,
// (1001, 1001) is index 1 * 2 + 1 = 3, which holds "blue".
TEST_F(ServicesStart, ArgumentDocumentCarriesLocalItems)
{
    static const OsCfgName s_aSections[] = {{"Mine", 1001}, {nullptr, 1000}};
    static const OsCfgName s_aTags[] = {{"Colour", 1001}, {nullptr, 1000}};
    const char* apszData[2 * 2] = {nullptr, nullptr, nullptr, "blue"};
    // Room for the three tag pairs and three formatted addresses.
    char szArguments[256];
    snprintf(szArguments, sizeof(szArguments),
             "<cfgsectionptr>0x%p</cfgsectionptr><cfgtagptr>0x%p</cfgtagptr><cfgdataptr>0x%p</cfgdataptr>",
             (void*)s_aSections, (void*)s_aTags, (void*)apszData);
    Start(s_szPrepfolders, szArguments);
    ASSERT_NE(nullptr, g_poscfg);
    EXPECT_STREQ("blue", g_poscfg->Get(1001, 1001));
}

// A scope cannot be copied, so each one starts the services once and stops them once.
static_assert(!std::is_copy_constructible<COsServicesScope>::value && !std::is_copy_assignable<COsServicesScope>::value,
              "a scope is one start and one stop");

TEST_F(ServicesStart, ScopeStartsWithItsArgumentsAndStopsWhenLeft)
{
    // The arguments reach the configuration as OsServicesStart's do.
    static const OsCfgName s_aSections[] = {{"Mine", 1001}, {nullptr, 1000}};
    static const OsCfgName s_aTags[] = {{"Colour", 1001}, {nullptr, 1000}};
    const char* apszData[2 * 2] = {nullptr, nullptr, nullptr, "green"};
    char szArguments[256];
    snprintf(szArguments, sizeof(szArguments),
             "<cfgsectionptr>0x%p</cfgsectionptr><cfgtagptr>0x%p</cfgtagptr><cfgdataptr>0x%p</cfgdataptr>",
             (void*)s_aSections, (void*)s_aTags, (void*)apszData);
    OsServicesSetRegistration(s_szPrepfolders);
    {
        // The constructor starts the services with this argument document, as OsServicesStart
        // would.
        COsServicesScope osservicesscope(szArguments);
        EXPECT_TRUE(OsServicesIsStarted());
        EXPECT_NE(nullptr, g_poslog);
        EXPECT_NE(nullptr, g_posmem);
        EXPECT_NE(nullptr, g_poslocale);
        ASSERT_NE(nullptr, g_poscfg);
        EXPECT_STREQ("green", g_poscfg->Get(1001, 1001));
        EXPECT_STREQ("prepfolders", Info().m_szUniqueName);
    }
    EXPECT_FALSE(OsServicesIsStarted());
    // All four process-wide objects must be gone once the scope's destructor has run.
    EXPECT_TRUE(!g_poslog && !g_posmem && !g_poscfg && !g_poslocale) << "a process-wide object outlived the scope";
    EXPECT_STREQ("", Info().m_szUniqueName);

    // A scope left by an exception stops as well; a new scope may follow an ended one.
    bool bStartedInside = false;
    try
    {
        // Without arguments; the registration set above is still in force because no TearDown ran
        // in between.
        COsServicesScope osservicesscope;
        bStartedInside = OsServicesIsStarted() && g_poscfg != nullptr;
        throw std::runtime_error("leaves the scope");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_TRUE(bStartedInside);
    EXPECT_FALSE(OsServicesIsStarted());
    EXPECT_TRUE(!g_poslog && !g_posmem && !g_poscfg && !g_poslocale) << "a process-wide object outlived the scope";
}

namespace
{
// The folder of this test program and the one above it, lower-cased.
std::string ModuleFolderName(int a_iLevelsUp)
{
    // Each pass cuts the last path element; level 0 on c:\a\b\t.exe cuts \t.exe and returns b,
    // while level 1 also cuts \b and returns a.
    char szExe[MAX_PATH];
    GetModuleFileNameA(nullptr, szExe, MAX_PATH);
    // Lower-cased in place, so the returned folder names are lower case.
    CharLowerA(szExe);
    std::string strPath(szExe);
    for (int i = 0; i <= a_iLevelsUp; ++i) strPath.resize(strPath.find_last_of('\\'));
    return strPath.substr(strPath.find_last_of('\\') + 1);
}
}  // namespace

// The first utility, with ORB_ISISIS unset, owns the run, sets ORB_ISISIS to 1 and exports its
// document straight away, with the product folder as model and log file
// <logpath>\zavu\zavu_<family>.log.
TEST_F(ServicesStart, FirstUtilityStartsARunBelowItsProductFolder)
{
    ostest::EnvScope isisis("ORB_ISISIS", nullptr);
    Start("<uniquename>zavu</uniquename><entity>utility</entity>");
    EXPECT_TRUE(Info().m_bLogOwner);
    std::string strFamily = ModuleFolderName(0);
    std::string strLogPath = m_temp.Join(strFamily + "\\zavu\\log");
    EXPECT_EQ("1", Variable("ORB_ISISIS"));
    EXPECT_EQ("<arguments>\n\t<logpath>" + strLogPath + "</logpath>\n\t<logmodel>" + strFamily +
                  "</logmodel>\n\t<loglevel>0</loglevel>\n\t<callersuniquename>zavu</callersuniquename>\n</arguments>",
              Variable("ORB_OSSERVICESARGUMENTS"));
    EXPECT_EQ(strLogPath + "\\zavu\\zavu_" + strFamily + ".log", Info().m_szLogFile);
    EXPECT_TRUE(ostest::PathExists(strLogPath + "\\zavu"));
}

// A utility of an existing run takes the inherited path, level 6 and caller, does not own the run,
// and logs below the inherited path in a folder of its own name.
TEST_F(ServicesStart, UtilityOfARunTakesItsLogPathLevelAndCaller)
{
    std::string strRun = m_temp.Join("run");
    std::string strInherited = "<arguments>\n\t<logpath>" + strRun + "</logpath>\n\t<logmodel>m</logmodel>\n\t" +
                               "<loglevel>6</loglevel>\n\t<callersuniquename>zavu</callersuniquename>\n</arguments>";
    ostest::EnvScope inherited("ORB_OSSERVICESARGUMENTS", strInherited.c_str());
    Start("<uniquename>helper_7</uniquename><entity>apputility</entity>");
    EXPECT_FALSE(Info().m_bLogOwner);
    EXPECT_EQ(6, Info().m_lLevel);
    EXPECT_STREQ("zavu", Info().m_szCallersUniqueName);
    EXPECT_EQ(strRun + "\\helper_7\\helper_7_" + ModuleFolderName(0) + ".log", Info().m_szLogFile);
    EXPECT_TRUE(ostest::PathExists(strRun + "\\helper_7"));
}

// Only an <interfaceopen> document starts a run: the first call has none and leaves the
// environment alone.
TEST_F(ServicesStart, OpenInterfaceStartsARunForTheCaller)
{
    OsServicesOpenInterface("<callername>scan</callername>");
    EXPECT_FALSE(VariableIsSet("ORB_OSSERVICESARGUMENTS")) << "not an interface document";

    // The caller's folder sits two levels below the root, under the parent folder and the test
    // program's own folder; const.ini there gives Debug=5.
    std::string strFolder = m_temp.Join(ModuleFolderName(1) + "\\" + ModuleFolderName(0) + "\\scan");
    OsFileCreateDirectory(strFolder.c_str(), nullptr);
    {
        std::ofstream settings(strFolder + "\\const.ini", std::ios::binary);
        settings << "[dsFiles]\r\nDebug=5\r\n";
    }
    OsServicesOpenInterface("<interfaceopen><callername>scan</callername><logging>on</logging>");
    std::string strDocument = Variable("ORB_OSSERVICESARGUMENTS");
    std::string strPrefix = "<arguments>\n\t<logpath>" + strFolder + "\\log.";
    EXPECT_EQ(0u, strDocument.find(strPrefix)) << strDocument;
    EXPECT_NE(std::string::npos, strDocument.find("</logpath>\n\t<logmodel>" + ModuleFolderName(0) +
                                                  "</logmodel>\n\t<loglevel>5</loglevel>"));
    EXPECT_TRUE(Info().m_bLogOwner);

    // An inherited run stays in force unless the interface refuses it.
    OsServicesOpenInterface("<interfaceopen><callername>other</callername>");
    EXPECT_EQ(strDocument, Variable("ORB_OSSERVICESARGUMENTS"));
    OsServicesOpenInterface("<interfaceopen><callername>..\\escape</callername><inherit>FALSE</inherit>");
    std::string strRefused = Variable("ORB_OSSERVICESARGUMENTS");
    EXPECT_NE(strDocument, strRefused);
    // The caller name ..\escape must not appear in the new document's paths.
    EXPECT_EQ(std::string::npos, strRefused.find("escape")) << "a caller name is only ever one plain folder";
}

TEST_F(ServicesStart, StopRemovesTheOwnersEmptyLogFolderOnly)
{
    ostest::TempFolder temp;
    std::string strEmpty = temp.Join("empty");
    std::string strFull = temp.Join("full");
    CreateDirectoryA(strEmpty.c_str(), nullptr);
    CreateDirectoryA(strFull.c_str(), nullptr);
    // Leaves one empty file in the full folder, so only the empty folder qualifies for removal.
    CloseHandle(CreateFileA((strFull + "\\x.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));

    for (const std::string& strFolder : {strEmpty, strFull})
    {
        Start(s_szPrepfolders);
        // Points the owner's log folder at the test folder, which the stop then inspects.
        BuildChildArguments(strFolder.c_str(), nullptr, nullptr);
        OsServicesStop();
    }
    EXPECT_FALSE(ostest::PathExists(strEmpty));
    EXPECT_TRUE(ostest::PathExists(strFull));

    // A process that does not own the run leaves the folder alone.
    std::string strInherited = ThreeElementDocument("x", 0, "prepfolders");
    ostest::EnvScope inherited("ORB_OSSERVICESARGUMENTS", strInherited.c_str());
    CreateDirectoryA(strEmpty.c_str(), nullptr);
    Start(s_szPrepfolders);
    BuildChildArguments(strEmpty.c_str(), nullptr, nullptr);
    OsServicesStop();
    EXPECT_TRUE(ostest::PathExists(strEmpty));
}

// No start has composed a document, so the export must not overwrite what the parent left in the
// environment.
TEST_F(ServicesStart, ExportWithoutADocumentKeepsTheInheritedOne)
{
    ostest::EnvScope inherited("ORB_OSSERVICESARGUMENTS", "<arguments>from the parent</arguments>");
    ASSERT_STREQ("", OsServicesGetArguments());
    ExportServiceArguments();
    EXPECT_EQ("<arguments>from the parent</arguments>", Variable("ORB_OSSERVICESARGUMENTS"));
}

// The application module is the executable's handle, and repeated calls return the same value.
TEST(ServicesModule, ApplicationModuleIsTheExecutable)
{
    EXPECT_EQ(GetModuleHandleA(nullptr), GetApplicationModule());
    EXPECT_EQ(GetApplicationModule(), GetApplicationModule());
}
