// OsServicesStart and OsServicesStop: the process-wide objects in their fixed
// order, the log-owner decision and the service-arguments document.
#include "os_coscfg_defaults_table.h"
#include "os_coscfg_env.h"
#include "os_coscfg_platform.h"
#include "os_coscfg_profile.h"
#include "os_coscfg_registration.h"
#include "os_coscfg_security.h"
#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_cosfile_library.h"
#include "os_coslocale.h"
#include "os_coslog.h"
#include "os_cosmem.h"
#include "os_cosstring.h"
#include "os_cosxml.h"

#include <cstdlib>
#include <cstring>

namespace
{
const char s_szArgumentsVariable[] = "ORB_OSSERVICESARGUMENTS";
const char s_szArgumentsVariableUnicode[] = "ORB_OSSERVICESARGUMENTSUNICODE";
const char s_szNoInherit[] = "<inherit>false</inherit>";

const char* s_szRegistration = nullptr;
OsServicesStartInfo s_osstartinfo;
bool s_bStarted = false;   // a start created the process-wide objects; no stop since
char s_szArguments[OS_SERVICES_ARGUMENTSSIZE];

// Texts that BuildChildArguments stores in the configuration (tags 7 and 9):
// they must outlive the caller's buffers, until the stop.
char s_szChildLogPath[OS_PATH_SIZE];
char s_szChildLogModel[OS_PATH_SIZE];

const char* Registration()
{
    return s_szRegistration ? s_szRegistration : "";
}

void ResetStartInfo()
{
    memset(&s_osstartinfo, 0, sizeof(s_osstartinfo));
    s_osstartinfo.m_eosmemmethod = OS_MEM_METHOD_GLOBALALLOC;
}

// ORB_DEBUG, when set, gives the starting level.
void ReadDebugVariable()
{
    char szDebug[64];
    GetEnv("ORB_DEBUG", nullptr, sizeof(szDebug), szDebug);
    if (szDebug[0]) s_osstartinfo.m_lLevel = atoi(szDebug);
}

void ReadRegistration()
{
    const char* szDocument = Registration();
    char szText[OS_PATH_SIZE];

    OsCfgReadElement(szDocument, "uniquename", s_osstartinfo.m_szUniqueName, OS_SERVICES_NAMESIZE);
    OsCfgReadElement(szDocument, "entity", szText, sizeof(szText));
    s_osstartinfo.m_eoscfgentity = OsCfgEntityFromText(szText);
    OsCfgReadLogElement(szDocument, "logfile", s_osstartinfo.m_szLogFile, OS_PATH_SIZE);
    if (OsCfgReadElement(szDocument, "loglevel", szText, sizeof(szText))) s_osstartinfo.m_lLevel |= atoi(szText);
    OsCfgReadLogElement(szDocument, "logfilter", s_osstartinfo.m_szLogFilter, OS_SERVICES_FILTERSIZE);
    if (OsCfgReadElement(szDocument, "memorymethod", szText, sizeof(szText)))
    {
        s_osstartinfo.m_eosmemmethod = strcmp(szText, "OS_MEM_METHOD_MALLOC") == 0 ? OS_MEM_METHOD_MALLOC
                                                                                       : OS_MEM_METHOD_GLOBALALLOC;
    }
    OsCfgReadVersion(szDocument, s_osstartinfo.m_aszVersion);
}

// The document a parent process left for its children, narrow or UTF-16.
void ReadInheritedArguments()
{
    GetEnv(s_szArgumentsVariable, nullptr, sizeof(s_szArguments), s_szArguments);
    if (!s_szArguments[0]) GetEnv(s_szArgumentsVariableUnicode, nullptr, sizeof(s_szArguments), s_szArguments, true);
}

void TakeCallersUniqueName()
{
    OsCfgReadElement(s_szArguments, "callersuniquename", s_osstartinfo.m_szCallersUniqueName, OS_SERVICES_NAMESIZE);
}

// The first utility of a chain starts the run below its product's base folder.
void StartUtilityRun(const char* a_szBase, const char* a_szFamily)
{
    SetEnv("ORB_ISISIS", "1");
    char szLogPath[OS_PATH_SIZE];
    OsFilePathCopy(szLogPath, sizeof(szLogPath), a_szBase);
    OsFilePathAppend(szLogPath, sizeof(szLogPath), a_szFamily);
    OsFilePathAppend(szLogPath, sizeof(szLogPath), "zavu");
    OsFilePathAppend(szLogPath, sizeof(szLogPath), "log");
    BuildChildArguments(szLogPath, a_szFamily, "0");
    ExportServiceArguments();
}

// A utility logs into its own folder below the run's log path.
// The utility's log file: <logpath>\<unique>\<unique>_<family or model>.log.
// A result that does not fit a path buffer is refused, not cut (a cut path
// names another file): the log is then off, with one line on standard error.
// The texts are built in buffers twice the path size, so that anything cut
// while reading is long enough to be refused too.
void TakeUtilityLogFile(const char* a_szFamily)
{
    char* szLogFile = s_osstartinfo.m_szLogFile;
    szLogFile[0] = 0;
    char szModel[OS_PATH_SIZE] = "";
    OsCfgReadLogElement(s_szArguments, "logmodel", szModel, sizeof(szModel));
    char szLogPath[2 * OS_PATH_SIZE];
    // An empty log path counts as none, like "0" and "NULL": joined with the
    // unique name it would name a folder at the root of the current drive.
    if (!OsCfgReadLogElement(s_szArguments, "logpath", szLogPath, sizeof(szLogPath)) || !szLogPath[0]) return;
    const char* szUnique = s_osstartinfo.m_szUniqueName;
    const char* szSuffix = a_szFamily[0] ? a_szFamily : szModel;
    char szFolder[2 * OS_PATH_SIZE];
    char szFile[2 * OS_PATH_SIZE];
    SStrPrintf(szFolder, sizeof(szFolder), "%s\\%s", szLogPath, szUnique);
    SStrPrintf(szFile, sizeof(szFile), "%s\\%s%s%s.log", szFolder, szUnique, szSuffix[0] ? "_" : "", szSuffix);
    if (SStrLength(szFile, OS_PATH_SIZE) < 0)
    {
        OsLogEchoRefusedPath(szFile);
        return;
    }
    OsFileCreateDirectory(szFolder, nullptr);
    SStrCpy(szLogFile, OS_PATH_SIZE, szFile);
}

bool StartUtility()
{
    bool bInherited = s_szArguments[0] != 0;
    s_osstartinfo.m_bLogOwner = !bInherited;
    char szBase[OS_PATH_SIZE];
    char szFamily[64];
    if (!OsServicesQueryProductFolder("zavu", szBase, szFamily, sizeof(szFamily), nullptr, 0))
    {
        OSLOG(OS_LOG_ERROR, "SetDirectories failed...");
        return false;
    }
    if (!bInherited) StartUtilityRun(szBase, szFamily);
    TakeUtilityLogFile(szFamily);
    char szLevel[32];
    if (s_osstartinfo.m_lLevel == 0 && OsCfgReadElement(s_szArguments, "loglevel", szLevel, sizeof(szLevel)))
        s_osstartinfo.m_lLevel = atoi(szLevel);
    TakeCallersUniqueName();
    return true;
}

// Decides who owns the log run; false when the start cannot go on.
bool DecideLogOwner()
{
    switch (s_osstartinfo.m_eoscfgentity)
    {
        case OS_CFGENTITY_APPLICATION:
        case OS_CFGENTITY_DRIVER:
        case OS_CFGENTITY_DLL:
            TakeCallersUniqueName();
            s_osstartinfo.m_bLogOwner =
                !s_szArguments[0] || _stricmp(s_osstartinfo.m_szCallersUniqueName, s_osstartinfo.m_szUniqueName) != 0;
            return true;
        case OS_CFGENTITY_UTILITY:
        case OS_CFGENTITY_APPUTILITY:
            return StartUtility();
        default:
            return true;
    }
}

void CreateConfiguration(const char* a_szArguments)
{
    // The facade registers itself in g_poscfg while it is constructed.
    COsCfg* poscfg = OsMemNew<COsCfg>(OS_HERE, "COsCfg", s_osstartinfo.m_szUniqueName, s_osstartinfo.m_eoscfgentity,
                                      a_szArguments, s_osstartinfo.m_aszVersion);
    if (!poscfg) g_poscfg = nullptr;
}

void CreateMemoryManager()
{
    // The manager registers itself in g_posmem while it is constructed.
    if (!OsMemNew<COsMem>(OS_HERE, "COsMem", s_osstartinfo.m_eosmemmethod, true)) g_posmem = nullptr;
}

// Once the configuration is loaded the log takes its file, level and filter from it.
void ConfigureLogger()
{
    if (!g_poslog) return;
    const char* szDebug = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUG) : nullptr;
    int32_t lLevel = (szDebug ? static_cast<int32_t>(strtol(szDebug, nullptr, 0)) : 0) | g_poslog->GetDebug();
    // Null (not the empty text) keeps the registration's filter words when there is no configuration.
    g_poslog->Configure(g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ORB_LOG) : nullptr, lLevel,
                        g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUGFILTER) : nullptr, nullptr);
}

void CreateLocale()
{
    // The locale object registers itself in g_poslocale while it is constructed.
    if (!OsMemNew<COsLocale>(OS_HERE, "COsLocale")) g_poslocale = nullptr;
}

const char* ConfigValue(int32_t a_lTag)
{
    const char* szValue = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_lTag) : nullptr;
    return szValue ? szValue : "";
}

// The level the process keeps after the start and hands to its children: the
// configured Debug combined with the level from ORB_DEBUG and <loglevel>.
// Composing with Debug alone would set the logger back to it, so a person who
// sets ORB_DEBUG to follow a program would lose debug right after the start
// and its children would never get it.
void ChildLevel(char (&a_szLevel)[32])
{
    int32_t lLevel = static_cast<int32_t>(strtol(ConfigValue(OS_CFGTAG_DEBUG), nullptr, 0)) | s_osstartinfo.m_lLevel;
    SStrPrintf(a_szLevel, sizeof(a_szLevel), "%d", static_cast<int>(lLevel));
}

void ComposeChildArguments()
{
    char szLevel[32];
    ChildLevel(szLevel);
    switch (s_osstartinfo.m_eoscfgentity)
    {
        case OS_CFGENTITY_APPLICATION:
        case OS_CFGENTITY_DLL:
            BuildChildArguments(ConfigValue(OS_CFGTAG_LOGDIRECTORY), "", szLevel);
            break;
        case OS_CFGENTITY_DRIVER:
            BuildChildArguments(ConfigValue(OS_CFGTAG_LOGDIRECTORY), ConfigValue(OS_CFGTAG_MODELDIRECTORYREAL), szLevel);
            break;
        default:
            break;
    }
}

void DestroyLogger()
{
    if (!g_poslog) return;
    OSLOG_DEBUG("mem>>> addr:%p delete-object", static_cast<void*>(g_poslog));
    OSLOG_DEBUG("### OsServicesStop...");
    COsLog* poslog = g_poslog;
    g_poslog = nullptr;
    delete poslog;
}

// Stores a text as a configuration value that lives until the stop.
void StoreLasting(int32_t a_lTag, const char* a_szValue, char* a_szStorage)
{
    if (g_poscfg->Get(OS_CFGSECTION_MAIN, a_lTag) == a_szValue) return;
    if (a_szValue != a_szStorage) SStrCpy(a_szStorage, OS_PATH_SIZE, a_szValue ? a_szValue : "");
    g_poscfg->Set(OS_CFGSECTION_MAIN, a_lTag, a_szStorage);
}
}  // namespace

bool OsServicesQueryProductFolder(const char* a_szUniqueName, char* a_szBase, char* a_szFamily, int32_t a_lFamilySize,
                                  char* a_szUpper, int32_t a_lUpperSize)
{
    COsCfgImpl* pscratch = OsMemNew<COsCfgImpl>(OS_HERE, "COsCfgImpl", a_szUniqueName, OS_CFGENTITY_UTILITY);
    if (!pscratch) return false;
    EOSSTS sts = pscratch->ResolveDirectories(a_szBase, OS_PATH_SIZE, a_szFamily, a_lFamilySize, a_szUpper, a_lUpperSize);
    OsMemDelete(OS_HERE, pscratch);
    return sts == OS_STS_SUCCESS;
}

void OsServicesBecomeLogOwner()
{
    s_osstartinfo.m_bLogOwner = true;
}

void OsServicesSetRegistration(const char* a_szRegistration)
{
    s_szRegistration = a_szRegistration;
}

const OsServicesStartInfo& OsServicesGetStartInfo()
{
    return s_osstartinfo;
}

bool OsServicesIsStarted()
{
    return s_bStarted;
}

const char* OsServicesGetArguments()
{
    return s_szArguments;
}

void OsServicesStart(const char* a_szArguments)
{
    ResetStartInfo();
    ReadDebugVariable();
    ReadRegistration();
    ReadInheritedArguments();
    if (!DecideLogOwner()) return;

    s_bStarted = true;
    CreateSecurityAttributes(s_osstartinfo.m_szUniqueName);
    g_poslog = OsMemNew<COsLog>(OS_HERE, "COsLog", s_osstartinfo.m_szUniqueName, s_osstartinfo.m_szLogFile,
                                s_osstartinfo.m_lLevel, s_osstartinfo.m_szLogFilter);
    CreateMemoryManager();
    CreateConfiguration(a_szArguments);
    CreateLocale();
    ConfigureLogger();

    OSLOG_DEBUG("ORB_OSSERVICESARGUMENTS before...<%s>", s_szArguments);
    ComposeChildArguments();
    OSLOG_DEBUG("ORB_OSSERVICESARGUMENTS after...<%s>", s_szArguments);
}

void BuildChildArguments(const char* a_szLogPath, const char* a_szLogModel, const char* a_szLevel)
{
    if (strstr(Registration(), s_szNoInherit)) return;

    if (g_poscfg)
    {
        StoreLasting(OS_CFGTAG_LOGDIRECTORY, a_szLogPath, s_szChildLogPath);
        if (a_szLogModel) StoreLasting(OS_CFGTAG_MODELDIRECTORY, a_szLogModel, s_szChildLogModel);
        if (a_szLevel && g_poslog) g_poslog->SetDebug(atoi(a_szLevel));
    }

    int32_t lLevel = g_poslog ? g_poslog->GetDebug() : (a_szLevel ? atoi(a_szLevel) : 0);
    const char* szPath = g_poscfg ? ConfigValue(OS_CFGTAG_LOGDIRECTORY) : (a_szLogPath ? a_szLogPath : "");
    const char* szModel = g_poscfg ? ConfigValue(OS_CFGTAG_MODELDIRECTORY) : a_szLogModel;

    if (a_szLogModel && a_szLogModel[0])
    {
        SStrPrintf(s_szArguments, sizeof(s_szArguments),
                   "<arguments>\n\t<logpath>%s</logpath>\n\t<logmodel>%s</logmodel>\n\t<loglevel>%d</loglevel>\n\t"
                   "<callersuniquename>%s</callersuniquename>\n</arguments>",
                   szPath, szModel, static_cast<int>(lLevel), s_osstartinfo.m_szUniqueName);
    }
    else
    {
        SStrPrintf(s_szArguments, sizeof(s_szArguments),
                   "<arguments>\n\t<logpath>%s</logpath>\n\t<loglevel>%d</loglevel>\n\t"
                   "<callersuniquename>%s</callersuniquename>\n</arguments>",
                   szPath, static_cast<int>(lLevel), s_osstartinfo.m_szUniqueName);
    }
}

void ExportServiceArguments()
{
    // Without a document of our own (services not started, or a registration
    // that hands nothing on) a document inherited from the parent stays for
    // the children instead of being blanked.
    if (s_szArguments[0]) SetEnv(s_szArgumentsVariable, s_szArguments);
}

void OsServicesStop()
{
    char szLogDirectory[OS_PATH_SIZE] = "";
    if (g_poscfg) SStrCpy(szLogDirectory, sizeof(szLogDirectory), ConfigValue(OS_CFGTAG_LOGDIRECTORY));

    OsMemDelete(OS_HERE, g_poslocale);
    COsCfg* poscfg = g_poscfg;
    g_poscfg = nullptr;
    OsMemDelete(OS_HERE, poscfg);
    OsXmlReleaseCache();   // its blocks belong to the memory manager
    OsMemDelete(OS_HERE, g_posmem);
    DestroyLogger();

    ReleaseSecurityAttributes();
    ReleaseSoundLibrary();

    if (szLogDirectory[0] && s_osstartinfo.m_bLogOwner) RemoveDirectoryA(szLogDirectory);
    if (s_osstartinfo.m_bLogOwner) SetEnv(s_szArgumentsVariable, nullptr);

    ResetStartInfo();
    s_bStarted = false;
    OsProfileReset();
    OsCfgResetRizoZerud();
    OsPlatformReset();
    s_szArguments[0] = 0;
    s_szChildLogPath[0] = 0;
    s_szChildLogModel[0] = 0;
}
