// The readers under test, a handful of valid documents for each, and the
// driver that feeds them generated inputs.
#include "hostile.h"

#include "os_coscfg_profile.h"
#include "os_coscfg_registration.h"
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
struct Context
{
    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
    ostest::TempFolder m_temp;
    GuardedBytes m_input;
    GuardedBytes m_output;
    std::string m_strFile;   // the file a reader of files is given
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
