// The readers under test, a handful of valid documents for each, and the
// driver that feeds them generated inputs.
#include "hostile.h"

#include "os_coscfg.h"
#include "os_coscfg_env.h"
#include "os_coscfg_profile.h"
#include "os_coscfg_registration.h"
#include "os_coscfg_services.h"
#include "os_coslocale.h"
#include "os_coslog.h"
#include "os_cosmem.h"
#include "os_cosmem_shared.h"
#include "os_cosresource.h"
#include "os_cosxml.h"
#include "os_testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace hostile
{
// A file kept open for writing: each input replaces its bytes without the
// create and close that cost most of a run under Wine.
class KeptFile
{
public:
    ~KeptFile()
    {
        if (m_hfile != INVALID_HANDLE_VALUE) CloseHandle(m_hfile);
    }
    void Replace(const std::string& a_strPath, const std::string& a_strBytes)
    {
        if (m_hfile == INVALID_HANDLE_VALUE)
            m_hfile = CreateFileA(a_strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        SetFilePointer(m_hfile, 0, nullptr, FILE_BEGIN);
        DWORD dwWritten = 0;
        WriteFile(m_hfile, a_strBytes.data(), static_cast<DWORD>(a_strBytes.size()), &dwWritten, nullptr);
        SetEndOfFile(m_hfile);
    }

private:
    HANDLE m_hfile = INVALID_HANDLE_VALUE;
};

// Removes what a folder holds through the UTF-16 calls: hostile names need
// not survive the narrow ones.
void RemoveContentsWide(const std::wstring& a_wstrFolder)
{
    WIN32_FIND_DATAW find;
    HANDLE hfind = FindFirstFileW((a_wstrFolder + L"\\*").c_str(), &find);
    if (hfind == INVALID_HANDLE_VALUE) return;
    do
    {
        std::wstring wstrName = find.cFileName;
        if (wstrName == L"." || wstrName == L"..") continue;
        std::wstring wstrChild = a_wstrFolder + L"\\" + wstrName;
        if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            RemoveContentsWide(wstrChild);
            RemoveDirectoryW(wstrChild.c_str());
        }
        else
        {
            SetFileAttributesW(wstrChild.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(wstrChild.c_str());
        }
    } while (FindNextFileW(hfind, &find));
    FindClose(hfind);
}

struct Context
{
    ~Context()
    {
        // The start makes folders of hostile names in the temporary folder.
        m_poslogFilter.reset();
        RemoveContentsWide(std::wstring(m_temp.Path().begin(), m_temp.Path().end()));
    }

    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
    ostest::TempFolder m_temp;
    GuardedBytes m_input;
    GuardedBytes m_output;
    GuardedBytes m_buffer;   // a whole buffer a reader fills
    std::string m_strFile;   // the file a reader of files is given
    KeptFile m_keptfile;     // m_strFile, for readers that only read it
    uint64_t m_u64Fed = 0;   // inputs fed so far: feeds that vary how they feed take turns by it
    DWORD m_dwHandles = 0;   // handles of the process once the first input is through (0: not yet known)
    std::unique_ptr<COsLog> m_poslogFilter;   // the logger the filter texts are given to
};

namespace
{
// --- XML: documents and their walk --------------------------------------------

const char s_szBrand[] =
    "<?xml version='1.0' encoding='UTF-8'?>\r\n"
    "<brand>\r\n"
    "\t<companyname>Tarvo Imaging Systems</companyname>\r\n"
    "\t<companynameshort>Tarvo</companynameshort>\r\n"
    "\t<copyright>Copyright &#169; 2004-2026 Tarvo &amp; partners</copyright>\r\n"
    "\t<productname>Orb Scan Driver</productname>\r\n"
    "\t<url kind='support' lang='en'>https://support.example/orb?a=1&amp;b=2</url>\r\n"
    "\t<empty/>\r\n"
    "</brand>\r\n";

const char s_szTask[] =
    "<?xml version='1.0'?>\n"
    "<task id='7' name='scan'>\n"
    "  <source device='adf' duplex='true'>front<side n='1'/>back</source>\n"
    "  <resolution x='300' y='300'/>\n"
    "  <![CDATA[raw <bytes> & more]]>\n"
    "  <list><i>1</i><i>2</i><i><j><k>deep</k></j></i></list>\n"
    "</task>\n";

const char s_szTemplate[] =
    "<task user='0x10'>\n"
    "  <source user='source'>\n"
    "    <side user='0x2a'/>\n"
    "  </source>\n"
    "  <resolution user='res'/>\n"
    "  <list user='1'><i user='2'><j user='3'/></i></list>\n"
    "</task>\n";

// Every node of a loaded document, depth first, through the public navigation;
// each getter writes into a buffer that ends at a guard page.
void WalkDocument(Context& a_context, COsXml& a_osxml)
{
    char szDeclaration[16];
    a_osxml.GetDeclarationProperty("version", szDeclaration, sizeof(szDeclaration));
    if (a_osxml.NodeRoot() != OS_STS_SUCCESS) return;
    int iPushed = 0;
    for (int iStep = 0; iStep < 20000; ++iStep)
    {
        const int32_t lOut = 24;
        a_osxml.NodeGetName(a_context.m_output.Tail(lOut), lOut);
        a_osxml.NodeGetData(a_context.m_output.Tail(lOut), lOut);
        a_osxml.NodeGetProperty("id", a_context.m_output.Tail(lOut), lOut);
        a_osxml.NodeGetProperty("kind", a_context.m_output.Tail(1), 1);
        int32_t lOffset = 0, lSize = 0;
        a_osxml.NodeGetDataOffset(&lOffset, &lSize);
        a_osxml.NodeGetDepth();

        // A pop at the bottom of the stack succeeds and stays there: the walk
        // counts its own pushes to know when it is back at the top.
        if (a_osxml.NodePush() == OS_STS_SUCCESS)
        {
            if (a_osxml.NodeChild() == OS_STS_SUCCESS)
            {
                ++iPushed;
                continue;
            }
            a_osxml.NodePop();
        }
        while (a_osxml.NodeNext() != OS_STS_SUCCESS)
        {
            if (iPushed == 0 || a_osxml.NodePop() != OS_STS_SUCCESS) return;
            --iPushed;
        }
    }
}

void FeedXml(Context& a_context, const std::string& a_str)
{
    COsXml osxml;
    const char* pch = a_context.m_input.Place(a_str);
    if (osxml.DocumentLoad(pch, static_cast<int32_t>(a_str.size())) == OS_STS_SUCCESS) WalkDocument(a_context, osxml);
    // The terminated form reads up to the zero the guard page follows.
    COsXml osxmlTerminated;
    if (osxmlTerminated.Load(a_context.m_input.PlaceTerminated(a_str)) == OS_STS_SUCCESS)
        WalkDocument(a_context, osxmlTerminated);
}

void FeedTemplate(Context& a_context, const std::string& a_str)
{
    COsXml osxml;
    const char* pch = a_context.m_input.Place(a_str);
    if (osxml.DispatchLoad(pch, static_cast<int32_t>(a_str.size())) == OS_STS_SUCCESS)
        osxml.DocumentDispatch(s_szTask, nullptr);
    osxml.DispatchUnload();
}

// --- Flat element documents of the service start --------------------------------

const char s_szRegistration[] =
    "<arguments>\n\t<uniquename>prepfolders</uniquename>\n\t<entity>application</entity>\n"
    "\t<logfile>_T(\"prepfolders.log\")</logfile>\n\t<loglevel>5</loglevel>\n"
    "\t<logfilter>cfg,mem,!xml</logfilter>\n\t<memorymethod>2</memorymethod>\n"
    "\t<version><major>3</major><minor>5</minor><patch>2</patch><build>117</build><day>9</day>"
    "<month>12</month><year>26</year></version>\n</arguments>";

const char s_szArgumentsWithModel[] =
    "<arguments>\n\t<logpath>C:\\ProgramData\\orb_tarvo\\log\\20260101</logpath>\n"
    "\t<logmodel>C:\\ProgramData\\orb_tarvo\\log</logmodel>\n\t<loglevel>4</loglevel>\n"
    "\t<callersuniquename>prepfolders</callersuniquename>\n</arguments>";

const char s_szArguments[] =
    "<arguments>\n\t<logpath>C:\\ProgramData\\orb_tarvo\\log\\20260101</logpath>\n\t<loglevel>0</loglevel>\n"
    "\t<callersuniquename>language</callersuniquename>\n</arguments>";

void FeedElements(Context& a_context, const std::string& a_str)
{
    const char* szDocument = a_context.m_input.PlaceTerminated(a_str);
    static const char* const s_aszPlain[] = {"uniquename", "entity",  "loglevel", "memorymethod",
                                             "callersuniquename", "version", "major", ""};
    static const char* const s_aszLog[] = {"logfile", "logfilter", "logpath", "logmodel"};
    for (const char* szName : s_aszPlain)
    {
        char* szValue = a_context.m_output.Tail(32);
        if (OsCfgReadElement(szDocument, szName, szValue, 32)) OsCfgEntityFromText(szValue);
        OsCfgReadElement(szDocument, szName, a_context.m_output.Tail(1), 1);
    }
    for (const char* szName : s_aszLog) OsCfgReadLogElement(szDocument, szName, a_context.m_output.Tail(40), 40);
    OsCfgReadVersion(szDocument, *reinterpret_cast<OsCfgVersion*>(a_context.m_output.Tail(sizeof(OsCfgVersion))));
}

// --- Profile text, read from a file and written back ----------------------------

const char s_szProfile[] =
    "\xEF\xBB\xBF; scanner settings\r\n[General]\r\nLanguage=fr\r\nDebug=4\r\n\r\n"
    "[Paths]\r\nLogDirectory=C:\\ProgramData\\orb_tarvo\\log\r\nempty=\r\n[Last]\r\nkey=value without line end";

const char s_szProfileUnix[] = "[a]\nx=1\n;note\n[b]\nz=3\n[b]\nz=4\n=novalue\nnokey\n";

void FeedProfile(Context& a_context, const std::string& a_str)
{
    ostest::WriteFile(a_context.m_strFile, a_str);
    static const char* const s_aszKey[][2] = {
        {"General", "Language"}, {"Paths", "LogDirectory"}, {"Last", "key"}, {"b", "z"}, {"", ""}, {"a", "x"}};
    for (const auto& aszKey : s_aszKey)
    {
        OsProfileGet(a_context.m_strFile.c_str(), aszKey[0], aszKey[1], a_context.m_output.Tail(16), 16);
    }
    OsProfileSet(a_context.m_strFile.c_str(), "General", "Debug", "0");
    OsProfileSet(a_context.m_strFile.c_str(), "New", "key", "value");
    OsProfileWrite(a_context.m_strFile.c_str());
    OsProfileGet(a_context.m_strFile.c_str(), "New", "key", a_context.m_output.Tail(8), 8);
    OsProfileReset();
}

// --- Resources behind a trailer --------------------------------------------------

const size_t s_sizetTrailer = 3584;
const size_t s_sizetSlot = 56;

void PutLe64(std::string& a_str, size_t a_sizetAt, uint64_t a_u64)
{
    for (int i = 0; i < 8; ++i) a_str[a_sizetAt + i] = static_cast<char>(a_u64 >> (8 * i));
}

// A file of a_sizetContent bytes with the named blocks behind a trailer, slot 62 first.
std::string TrailerFile(size_t a_sizetContent, const std::vector<std::pair<std::string, std::string>>& a_blocks)
{
    std::string strFile(a_sizetContent, 'c');
    std::string strTrailer(s_sizetTrailer, '\0');
    size_t sizetSlot = 62;
    for (const auto& block : a_blocks)
    {
        size_t sizetAt = s_sizetSlot * sizetSlot--;
        strTrailer.replace(sizetAt, block.first.size(), block.first);
        PutLe64(strTrailer, sizetAt + 32, strFile.size());
        PutLe64(strTrailer, sizetAt + 40, block.second.size());
        strFile += block.second;
    }
    strTrailer.replace(3528, 9, "@!@orb@!@");
    return strFile + strTrailer;
}

void FeedTrailer(Context& a_context, const std::string& a_str)
{
    ostest::WriteFile(a_context.m_strFile, a_str);
    COsResource osresource;
    const char* szFile = a_context.m_strFile.c_str();
    osresource.Update(szFile, "NEW", OS_RESOURCETYPE_RCDATA, 5, "hello", true);
    osresource.Update(szFile, "B", OS_RESOURCETYPE_RCDATA, 0, nullptr, true);
    osresource.Update(szFile, "a", OS_RESOURCETYPE_RCDATA, 3, "xyz", true);
}

// --- The link document of a shared block ------------------------------------------

const char s_szLink[] =
    "<osmem>\n\t<pid>00000000000004D8</pid>\t<maphandle>0x00000000000000F4</maphandle>\n<maxsize>65536</maxsize></osmem>\n";
const char s_szLink32[] = "<osmem>\n\t<pid>000004D8</pid>\t<maphandle>000000F4</maphandle>\n<maxsize>4096</maxsize></osmem>\n";

void FeedLink(Context& a_context, const std::string& a_str)
{
    OsMemLinkIsDocument(a_context.m_input.Place(a_str), static_cast<uint32_t>(a_str.size()));
    OsMemLink osmemlink{};
    OsMemLinkRead(a_context.m_input.PlaceTerminated(a_str), &osmemlink);
}

// --- Log filter text ----------------------------------------------------------------

const char s_szFilterGroups[] = "TWAIN os_cosfile";
const char s_szFilterMixed[] = "  wire\tXML  os_coscfg\t\tDS_ twain ";
const char s_szFilterMany[] =
    "a1 b2 c3 d4 e5 f6 g7 h8 i9 j10 k11 l12 m13 n14 o15 p16 q17 r18 s19 t20 u21 v22 w23 x24 y25 z26 A27 B28 C29 "
    "D30 E31 F32 G33";

// Modules whose lines the filter lets through or drops.
const char* const s_aszFilterModules[] = {".\\os_cosfile_path.cpp", ".\\twain_entry.cpp", ".\\OS_COSXML.CPP",
                                          ".\\dlg_main.cpp", ".\\usb_pipe.cpp", ".\\a.cpp"};

void PrintThroughFilter(COsLog& a_oslog)
{
    for (const char* szModule : s_aszFilterModules) a_oslog.Print(szModule, 1, OS_LOG_SPECIAL8, "%s", szModule);
}

// The filter as given at creation (taken as it is), then as Configure
// rebuilds it (groups expanded, lowercased) and applies it to lines, then
// kept by a Configure without one. A line that passes is written to the
// file, so one logger serves many inputs, made anew now and then to start
// its file again.
void FeedFilter(Context& a_context, const std::string& a_str)
{
    const char* szFilter = a_context.m_input.PlaceTerminated(a_str);
    const char* szPath = a_context.m_strFile.c_str();
    {
        COsLog oslogCreated("hostile", nullptr, 1, szFilter);
    }
    if (a_context.m_u64Fed++ % 1000 == 0)
    {
        a_context.m_poslogFilter.reset();
        a_context.m_poslogFilter.reset(new COsLog("hostile", szPath, 1, nullptr));
        a_context.m_poslogFilter->SetEcho(0);
    }
    COsLog& oslog = *a_context.m_poslogFilter;
    // The logger reports a filter of too many words through the process log.
    g_poslog = &oslog;
    oslog.Configure(szPath, 1, szFilter, nullptr);
    PrintThroughFilter(oslog);
    oslog.Configure(szPath, 1, nullptr, nullptr);
    g_poslog = nullptr;
}

// --- The configuration's INI file -----------------------------------------------------

const char s_szIni[] =
    "; settings of the scanner driver\r\n[dsFiles]\r\nDebug=4\r\nDebugFilter=   TWAIN os_cosfile  \r\nLogBackup=5\r\n"
    "\r\n[dsIdentity]\r\nManufacturer=Tarvo\r\nDesktopDirectory=C:\\Users\\Public\\Desktop\r\n[Brand]\r\nCompanyName=T\r\n"
    "[LocalA]\r\nOne=1\r\nTwo=  two  \r\n[LocalB]\r\nThree=3\r\n[unknown]\r\nDebug=9\r\n[Simulation]\r\nsimulation=true";
const char s_szIniUnix[] = "[dsfiles]\nDebug = 4\nDebug=\t\t1\n\n\n[SUPPORTEDSIZES\nN0=a4\n[ORB_ALL.DS]\nForceGUI=\n=x\n;\n[";

// The local sections and keys a program may add to the standard ones.
const OsCfgName s_aoscfgnameLocalSections[] = {{"LocalA", 1001}, {"LocalB", 1002}, {nullptr, 1000}};
const OsCfgName s_aoscfgnameLocalTags[] = {{"One", 1001}, {"Two", 1002}, {"Three", 1003}, {nullptr, 1000}};
const int s_iLocalValues = 3 * 4;   // (sections + 1) x (tags + 1)
volatile size_t s_sizetValueBytes;   // keeps the reads of every value

void FeedIni(Context& a_context, const std::string& a_str)
{
    a_context.m_keptfile.Replace(a_context.m_strFile, a_str);
    std::unique_ptr<COsCfgImpl> poscfgimpl(new COsCfgImpl("hostile", OS_CFGENTITY_APPLICATION));
    // The local values are filled by the reader too: their table ends at a guard page.
    const char** apszLocal =
        reinterpret_cast<const char**>(a_context.m_output.Tail(sizeof(const char*) * s_iLocalValues));
    char szAddresses[256];
    snprintf(szAddresses, sizeof(szAddresses),
             "<cfgsectionptr>0x%llx</cfgsectionptr><cfgtagptr>0x%llx</cfgtagptr><cfgdataptr>0x%llx</cfgdataptr>",
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s_aoscfgnameLocalSections)),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s_aoscfgnameLocalTags)),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(apszLocal)));
    poscfgimpl->SetLocalItems(szAddresses);

    char* szBuffer = a_context.m_buffer.Tail(sizeof(poscfgimpl->m_szFileData));
    poscfgimpl->LoadFile(a_context.m_strFile.c_str(), szBuffer);
    // Every value stored points into the buffer and ends inside it.
    size_t sizetTotal = 0;
    for (int32_t lSection = 1; lSection <= OS_CFG_SECTIONS; ++lSection)
    {
        for (int32_t lTag = 1; lTag <= OS_CFG_TAGS; ++lTag)
        {
            const char* szValue = poscfgimpl->Get(lSection, lTag);
            if (szValue) sizetTotal += strlen(szValue);
        }
    }
    for (int32_t lSection = 1001; lSection <= 1002; ++lSection)
    {
        for (int32_t lTag = 1001; lTag <= 1003; ++lTag)
        {
            const char* szValue = poscfgimpl->Get(lSection, lTag);
            if (szValue) sizetTotal += strlen(szValue);
        }
    }
    s_sizetValueBytes = sizetTotal;
}

// --- The registration and service-arguments documents, through the start ---------------

const char s_szStartApplication[] =
    "<arguments>\n\t<uniquename>hostileapp</uniquename>\n\t<entity>application</entity>\n"
    "\t<logfile>_T(\"hostileapp.log\")</logfile>\n\t<loglevel>1</loglevel>\n\t<logfilter>os_coscfg TWAIN</logfilter>\n"
    "\t<memorymethod>OS_MEM_METHOD_MALLOC</memorymethod>\n\t<version><major>3</major><minor>5</minor><patch>0</patch>"
    "<build>7</build><day>16</day><month>12</month><year>2026</year></version>\n</arguments>";
const char s_szStartUtility[] =
    "<arguments><uniquename>hostileutil</uniquename><entity>utility</entity><loglevel>4</loglevel>"
    "<logfilter>NULL</logfilter></arguments>";
const char s_szStartDriver[] =
    "<arguments>\n\t<uniquename>hostiledrv</uniquename>\n\t<entity>driver</entity>\n\t<logfile>0</logfile>\n"
    "\t<inherit>false</inherit>\n</arguments>";
const char* const s_aszStartRegistrations[] = {s_szStartApplication, s_szStartUtility, s_szStartDriver};

// Inherited documents of both forms; their log paths are relative, below the
// folder the feed runs in.
const char s_szStartArgumentsWithModel[] =
    "<arguments>\n\t<logpath>data\\tarvo\\zavu\\log</logpath>\n\t<logmodel>tarvo</logmodel>\n\t<loglevel>4</loglevel>\n"
    "\t<callersuniquename>hostileparent</callersuniquename>\n</arguments>";
const char s_szStartArguments[] =
    "<arguments>\n\t<logpath>data\\tarvo\\zavu\\log</logpath>\n\t<loglevel>0</loglevel>\n"
    "\t<callersuniquename>HOSTILEAPP</callersuniquename>\n</arguments>";

// The value of an element as the start's reader finds it: the text up to the
// first zero, the first opening text, the first closing text after it.
bool ElementValue(const std::string& a_strDocument, const char* a_szName, std::string& a_strValue)
{
    std::string strText = a_strDocument.substr(0, a_strDocument.find('\0'));
    std::string strOpen = std::string("<") + a_szName + ">";
    size_t sizetOpen = strText.find(strOpen);
    if (sizetOpen == std::string::npos) return false;
    size_t sizetValue = sizetOpen + strOpen.size();
    size_t sizetClose = strText.find(std::string("</") + a_szName + ">");
    if (sizetClose == std::string::npos || sizetClose < sizetValue) return false;
    a_strValue = strText.substr(sizetValue, sizetClose - sizetValue);
    return true;
}

// The start makes folders and files of some values: the unique name is a
// folder name, <logfile>, <logpath> and <logmodel> become (parts of) paths.
// The feed runs in its temporary folder; a value that could name a place
// outside it (a drive, a rooted path, a parent folder, a variable the log
// path form expands) would have the run create folders elsewhere on the
// machine, and under Wine that is the whole host file system. Such inputs
// are left to the element readers' own formats and not started.
bool StaysInsideTheFolder(const std::string& a_strDocument)
{
    static const char* const s_aszPathElements[] = {"uniquename", "logfile", "logpath", "logmodel"};
    for (const char* szName : s_aszPathElements)
    {
        std::string strValue;
        if (!ElementValue(a_strDocument, szName, strValue)) continue;
        if (strValue.compare(0, 4, "_T(\"") == 0) strValue.erase(0, 4);
        if (strValue.find_first_of(":@") != std::string::npos || strValue.find("..") != std::string::npos ||
            strValue.find(". ") != std::string::npos)
            return false;
        if (!strValue.empty() && (strValue[0] == '\\' || strValue[0] == '/')) return false;
        if (strcmp(szName, "uniquename") == 0 && strValue.find_first_of("\\/") != std::string::npos) return false;
    }
    return true;
}

bool VariableIsSet(const char* a_szName)
{
    return GetEnvironmentVariableA(a_szName, nullptr, 0) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// A state the stop did not clean up ends the run like a crash, with the input kept.
void RequireAfterStop(bool a_bClean, const char* a_szWhat)
{
    if (a_bClean) return;
    fprintf(stderr, "\nnot clean after the stop: %s\n", a_szWhat);
    fflush(stderr);
    RaiseException(0xE0057095, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

void CheckCleanAfterStop(Context& a_context, bool a_bLogOwner)
{
    RequireAfterStop(!g_poslog && !g_posmem && !g_poscfg && !g_poslocale, "a process-wide object is left");
    const OsServicesStartInfo& osstartinfo = OsServicesGetStartInfo();
    RequireAfterStop(!osstartinfo.m_szUniqueName[0] && !osstartinfo.m_szCallersUniqueName[0] &&
                         !osstartinfo.m_szLogFile[0] && !osstartinfo.m_bLogOwner,
                     "the start information is not reset");
    RequireAfterStop(!OsServicesGetArguments()[0], "the service-arguments document is not emptied");
    RequireAfterStop(!a_bLogOwner || !VariableIsSet("ORB_OSSERVICESARGUMENTS"),
                     "the log owner left ORB_OSSERVICESARGUMENTS");
    char szFolder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(szFolder), szFolder);
    RequireAfterStop(a_context.m_temp.Path() == szFolder, "the current folder changed");
    // The first start loads what a process keeps loaded (the shell folder
    // library, the platform facts); from then on every start and stop must
    // give back the handles it opened. A little room stays for Wine's own.
    DWORD dwHandles = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &dwHandles)) return;
    if (a_context.m_dwHandles == 0) a_context.m_dwHandles = dwHandles;
    RequireAfterStop(dwHandles <= a_context.m_dwHandles + 16, "handles are left open");
}

// One start and stop in the temporary folder, with no settings of the
// environment but the folder tree's root.
void StartAndStop(Context& a_context, const char* a_szRegistration, const std::string& a_strArguments, bool a_bUtf16)
{
    char szFolder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof(szFolder), szFolder);
    SetCurrentDirectoryA(a_context.m_temp.Path().c_str());
    {
        ostest::StartEnvironment environment(a_context.m_temp.Path());
        if (a_bUtf16)
        {
            // Bytes as UTF-16 units, those of the surrogate range as lone surrogates.
            std::wstring wstr;
            for (unsigned char uch : a_strArguments.substr(0, a_strArguments.find('\0')))
                wstr += static_cast<wchar_t>(uch >= 0xD8 && uch <= 0xDF ? 0xD800 + (uch - 0xD8) * 0x100 + 0x41 : uch);
            SetEnvironmentVariableW(L"ORB_OSSERVICESARGUMENTSUNICODE", wstr.c_str());
        }
        else if (!a_strArguments.empty())
        {
            SetEnvironmentVariableA("ORB_OSSERVICESARGUMENTS", a_strArguments.c_str());
        }
        // The start reads the variables into its arguments buffer; the same
        // reads here fill buffers that end at a guard page.
        GetEnv("ORB_OSSERVICESARGUMENTS", nullptr, OS_SERVICES_ARGUMENTSSIZE,
               a_context.m_output.Tail(OS_SERVICES_ARGUMENTSSIZE));
        GetEnv("ORB_OSSERVICESARGUMENTSUNICODE", nullptr, OS_SERVICES_ARGUMENTSSIZE,
               a_context.m_output.Tail(OS_SERVICES_ARGUMENTSSIZE), true);
        // The start makes its own memory manager: the context's steps aside meanwhile.
        COsMem* posmemContext = g_posmem;
        g_posmem = nullptr;
        OsServicesSetRegistration(a_szRegistration);
        OsServicesStart(nullptr);
        bool bLogOwner = OsServicesGetStartInfo().m_bLogOwner;
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
        CheckCleanAfterStop(a_context, bLogOwner);
        g_posmem = posmemContext;
    }
    SetCurrentDirectoryA(szFolder);
}

void FeedStartRegistration(Context& a_context, const std::string& a_str)
{
    if (!StaysInsideTheFolder(a_str)) return;
    // Every other start finds a document its parent left.
    std::string strArguments = a_context.m_u64Fed++ % 2 ? s_szStartArguments : "";
    StartAndStop(a_context, a_context.m_input.PlaceTerminated(a_str), strArguments, false);
}

void FeedStartArguments(Context& a_context, const std::string& a_str)
{
    if (!StaysInsideTheFolder(a_str)) return;
    // Each kind of process reads its own elements: take turns, and feed the
    // narrow and the UTF-16 variable in turn too.
    uint64_t u64Turn = a_context.m_u64Fed++;
    const char* szRegistration = s_aszStartRegistrations[u64Turn % 3];
    StartAndStop(a_context, szRegistration, a_str, (u64Turn / 3) % 2 != 0);
}

std::vector<Format> MakeFormats()
{
    std::vector<Format> aformat;
    aformat.push_back({"xml", {s_szBrand, s_szTask}, "<>/=\"'?!-&;[] ", "<a>", FeedXml, 6000});
    aformat.push_back({"template", {s_szTemplate}, "<>/=\"'. ", "<a user='1'>", FeedTemplate, 3000});
    aformat.push_back({"registration", {s_szRegistration}, "<>/_()\"", "<version>", FeedElements, 6000});
    aformat.push_back(
        {"arguments", {s_szArgumentsWithModel, s_szArguments}, "<>/\\\n\t", "<logpath>", FeedElements, 6000});
    aformat.push_back({"profile", {s_szProfile, s_szProfileUnix}, "[]=;\r\n", "[", FeedProfile, 600});
    aformat.push_back({"trailer",
                       {TrailerFile(64, {{"A", "first block"}, {"b", std::string(40, '\0')}, {"third", "333"}}),
                        TrailerFile(8, {{std::string(31, 'n'), "x"}})},
                       "@",
                       "",
                       FeedTrailer,
                       400});
    aformat.push_back({"link", {s_szLink, s_szLink32}, "<>/\t\nx0", "<pid>", FeedLink, 6000});
    aformat.push_back({"filter", {s_szFilterGroups, s_szFilterMixed, s_szFilterMany}, " \t", "TWAIN ", FeedFilter, 1500});
    aformat.push_back({"ini", {s_szIni, s_szIniUnix}, "[]=;\r\n\x1a", "[", FeedIni, 1500});
    aformat.push_back({"start_registration",
                       {s_szStartApplication, s_szStartUtility, s_szStartDriver},
                       "<>/_()\"",
                       "<version>",
                       FeedStartRegistration,
                       200});
    aformat.push_back({"start_arguments",
                       {s_szStartArgumentsWithModel, s_szStartArguments},
                       "<>/\\\n\t",
                       "<logpath>",
                       FeedStartArguments,
                       200});
    return aformat;
}

// What the fault handler reports.
const Format* volatile s_pformatCurrent = nullptr;
volatile uint64_t s_u64Current = 0;
const std::string* volatile s_pstrCurrent = nullptr;

LONG WINAPI ReportInput(EXCEPTION_POINTERS* a_pexceptionpointers)
{
    const Format* pformat = s_pformatCurrent;
    const std::string* pstr = s_pstrCurrent;
    if (!pformat || !pstr) return EXCEPTION_CONTINUE_SEARCH;
    char szFile[64];
    snprintf(szFile, sizeof(szFile), "hostile-%s-%llu.bin", pformat->m_szName,
             static_cast<unsigned long long>(s_u64Current));
    fprintf(stderr, "\nfault 0x%08lx while feeding %s input %llu (%u bytes, kept in %s)\n",
            static_cast<unsigned long>(a_pexceptionpointers->ExceptionRecord->ExceptionCode), pformat->m_szName,
            static_cast<unsigned long long>(s_u64Current), static_cast<unsigned>(pstr->size()), szFile);
    if (FILE* pfile = fopen(szFile, "wb"))
    {
        fwrite(pstr->data(), 1, pstr->size(), pfile);
        fclose(pfile);
    }
    fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}
}  // namespace

const std::vector<Format>& Formats()
{
    static const std::vector<Format> s_aformat = MakeFormats();
    return s_aformat;
}

void Drive(const Format& a_format, uint64_t a_u64Count, uint64_t a_u64Seed)
{
    Context context;
    context.m_strFile = context.m_temp.Join(std::string(a_format.m_szName) + ".dat");
    Rng rng(a_u64Seed);
    // HOSTILE_TRACE names each input before it is fed: the last one named is
    // the input a hang is stuck in.
    const bool bTrace = getenv("HOSTILE_TRACE") != nullptr;
    s_pformatCurrent = &a_format;
    for (uint64_t u64 = 0; u64 < a_u64Count; ++u64)
    {
        std::string str = Generate(a_format, u64, rng);
        s_u64Current = u64;
        s_pstrCurrent = &str;
        if (bTrace)
        {
            fprintf(stderr, "%s %llu (%u bytes)\n", a_format.m_szName, static_cast<unsigned long long>(u64),
                    static_cast<unsigned>(str.size()));
            ostest::WriteFile(std::string("hostile-") + a_format.m_szName + "-current.bin", str);
        }
        a_format.m_pfnFeed(context, str);
        s_pstrCurrent = nullptr;
    }
    s_pformatCurrent = nullptr;
}

void ReportFaultsOfInputs()
{
    SetUnhandledExceptionFilter(ReportInput);
}
}  // namespace hostile
