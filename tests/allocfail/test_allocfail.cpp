// Allocation failures: every allocation an operation makes is made to fail in
// turn. Each run must end with a status or a clean degradation, and once the
// operation's objects are released nothing it obtained may be left: neither a
// block from the memory sources nor an entry in the memory manager's table.
#include "allocfail_sources.h"

#include "os_coscfg.h"
#include "os_cosfile.h"
#include "os_coscfg_profile.h"
#include "os_coscfg_services.h"
#include "os_coslocale.h"
#include "os_coslog.h"
#include "os_cosmem.h"
#include "os_cosxml.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

// Callbacks the dispatch finds by name in this program, as a callback library
// exports them. They count their calls without allocating: they run while
// allocations are being numbered.
class CAlloc
{
public:
    static __declspec(dllexport) EOSSTS CAlloc_OnDoc(OsXmlCallback* a_posxmlcallback);
    static __declspec(dllexport) EOSSTS CAlloc_OnItem(OsXmlCallback* a_posxmlcallback);
};

namespace
{
const char s_szRegistration[] =
    "<arguments>\n\t<uniquename>prepfolders</uniquename>\n\t<entity>application</entity>\n</arguments>";

// What one run works with; the prepared parts are made before allocations are numbered.
struct OperationRun
{
    std::string m_strFolder;   // a folder of the test's own
    std::string m_strFile;
    alignas(COsXml) unsigned char m_abyXml[sizeof(COsXml)];   // the document object, built in place
    COsXml* m_posxml = nullptr;
    void* m_pvCreated = nullptr;
    void* m_pvOpened = nullptr;
    int32_t m_lCalls = 0;      // callbacks seen by the dispatch
    std::string m_strLog;      // the log file before the run
};

int32_t& Calls(OsXmlCallback* a_posxmlcallback)
{
    return static_cast<OperationRun*>(a_posxmlcallback->pvObject)->m_lCalls;
}

// One operation: Prepare runs before the numbering, Perform while it runs,
// Release after it; Perform and Release say what was wrong ("" when nothing).
struct Operation
{
    const char* m_szName;
    bool m_bStarted;   // runs inside started services
    void (*m_pfnPrepare)(OperationRun&);
    std::string (*m_pfnPerform)(OperationRun&);
    std::string (*m_pfnRelease)(OperationRun&);
};

void PrintTo(const Operation& a_operation, std::ostream* a_pos)
{
    *a_pos << a_operation.m_szName;
}

std::string Status(const char* a_szStep, EOSSTS a_eossts, std::initializer_list<EOSSTS> a_aeosstsAllowed)
{
    if (std::find(a_aeosstsAllowed.begin(), a_aeosstsAllowed.end(), a_eossts) != a_aeosstsAllowed.end()) return "";
    return std::string(a_szStep) + " answered " + std::to_string(a_eossts) + "\n";
}

// --- service start and stop -----------------------------------------------

std::string StartAndStop(OperationRun&)
{
    OsServicesSetRegistration(s_szRegistration);
    OsServicesStart(nullptr);
    OsServicesStop();
    std::string str;
    if (g_poslog || g_posmem || g_poscfg || g_poslocale) str += "a process-wide object outlived the stop\n";
    if (OsServicesGetArguments()[0]) str += "the service-arguments document outlived the stop\n";
    return str;
}

std::string ForgetRegistration(OperationRun&)
{
    OsServicesSetRegistration(nullptr);
    return "";
}

// --- profile get, set and write -------------------------------------------

void WriteProfile(OperationRun& a_run)
{
    a_run.m_strFile = a_run.m_strFolder + "\\profile.ini";
    ostest::WriteFile(a_run.m_strFile, "[a]\r\nx=1\r\n");
    OsProfileReset();
}

std::string GetSetWriteProfile(OperationRun& a_run)
{
    char sz[64] = "?";
    EOSSTS eossts = OsProfileGet(a_run.m_strFile.c_str(), "a", "x", sz, sizeof(sz));
    std::string str = Status("get", eossts, {OS_STS_SUCCESS, OS_STS_FAILURE});
    if (std::string(sz) != (eossts == OS_STS_SUCCESS ? "1" : "")) str += std::string("get gave <") + sz + ">\n";
    str += Status("set", OsProfileSet(a_run.m_strFile.c_str(), "a", "y", "2"), {OS_STS_SUCCESS, OS_STS_FAILURE});
    str += Status("write", OsProfileWrite(a_run.m_strFile.c_str()), {OS_STS_SUCCESS, OS_STS_FAILURE});
    return str;
}

std::string ForgetProfiles(OperationRun& a_run)
{
    OsProfileReset();
    // The file is as it was, or has the new key in its place.
    std::string strFile = ostest::ReadFile(a_run.m_strFile);
    if (strFile != "[a]\r\nx=1\r\n" && strFile != "[a]\r\nx=1\r\ny=2\r\n") return "the file became <" + strFile + ">\n";
    return "";
}

// --- XML load and dispatch ------------------------------------------------

std::string LoadAndDispatch(OperationRun& a_run)
{
    a_run.m_posxml = new (a_run.m_abyXml) COsXml();
    COsXml& osxml = *a_run.m_posxml;
    EOSSTS eossts = osxml.DispatchAddObject("doc", "CAlloc", &a_run);
    if (eossts != OS_STS_SUCCESS) return Status("DispatchAddObject", eossts, {OS_STS_FAILURE, OS_STS_NOMEMORY});
    eossts = osxml.DispatchLoad("<doc enter='doc.OnDoc'><item enter='doc.OnItem' exit='doc.OnItem'/></doc>",
                                GetModuleHandleW(nullptr));
    if (eossts != OS_STS_SUCCESS) return Status("DispatchLoad", eossts, {OS_STS_FAILURE, OS_STS_NOMEMORY});
    eossts = osxml.Load("<doc><item>a</item><item>b</item></doc>");
    if (eossts != OS_STS_SUCCESS) return Status("DocumentLoad", eossts, {OS_STS_FAILURE, OS_STS_NOMEMORY});
    eossts = osxml.Dispatch(nullptr);
    if (eossts != OS_STS_SUCCESS) return Status("Dispatch", eossts, {OS_STS_FAILURE, OS_STS_NOMEMORY});
    if (a_run.m_lCalls != 5) return "the dispatch made " + std::to_string(a_run.m_lCalls) + " calls\n";
    return "";
}

std::string DestroyDocument(OperationRun& a_run)
{
    if (a_run.m_posxml) a_run.m_posxml->~COsXml();
    a_run.m_posxml = nullptr;
    return "";
}

// --- shared memory open ---------------------------------------------------

const char s_szShared[] = "shared block";

void CreateShared(OperationRun& a_run, uint8_t a_u8Flags)
{
    a_run.m_strFile = a_run.m_strFolder + "\\shared.bin";
    a_run.m_pvCreated = g_posmem->OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, a_run.m_strFile.c_str(), 4096, 0, 4096,
                                                   OS_SHAREDLOCK_NONE, a_u8Flags, OS_HERE);
    if (a_run.m_pvCreated) memcpy(a_run.m_pvCreated, s_szShared, sizeof(s_szShared));
}

void CreateSharedFile(OperationRun& a_run)
{
    CreateShared(a_run, OS_SHAREDFLAG_NOPAGEFILE);
}

void CreateSharedPageFile(OperationRun& a_run)
{
    CreateShared(a_run, OS_SHAREDFLAG_PAGEFILE);
}

std::string OpenShared(OperationRun& a_run)
{
    if (!a_run.m_pvCreated) return "the block to open was not created\n";
    a_run.m_pvOpened = g_posmem->OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, a_run.m_strFile.c_str(), 0, 0, -1,
                                                  OS_SHAREDLOCK_NONE, 0, OS_HERE);
    if (a_run.m_pvOpened && memcmp(a_run.m_pvOpened, s_szShared, sizeof(s_szShared)) != 0)
        return "the open block does not show the creator's bytes\n";
    return "";
}

std::string FreeShared(OperationRun& a_run)
{
    if (a_run.m_pvOpened) g_posmem->OsMemFree(a_run.m_pvOpened, OS_HERE, OS_LOG_MEMORY, true);
    if (a_run.m_pvCreated) g_posmem->OsMemFree(a_run.m_pvCreated, OS_HERE, OS_LOG_MEMORY, true);
    return "";
}

// --- log configure --------------------------------------------------------

void RememberLog(OperationRun& a_run)
{
    char sz[OS_PATH_UTF8_SIZE] = "";
    g_poslog->GetLogFilename(sz, sizeof(sz));
    a_run.m_strLog = sz;
    a_run.m_strFile = a_run.m_strFolder + "\\configured.log";
}

// Moves the log, switches debug on and asks for the configuration report.
std::string ConfigureLog(OperationRun& a_run)
{
    g_poslog->Configure(a_run.m_strFile.c_str(), 256 | 1, "cfg mem", nullptr);
    return "";
}

std::string LogStillWrites(OperationRun& a_run)
{
    g_poslog->Print(".\\test_allocfail.cpp", __LINE__, OS_LOG_ERROR, "after the configure");
    std::string strLog = ostest::ReadFile(a_run.m_strFile);
    g_poslog->Configure(a_run.m_strLog.c_str(), 0, "", nullptr);
    if (strLog.find("after the configure") == std::string::npos) return "the configured log holds no line\n";
    return "";
}

void Nothing(OperationRun&)
{
}

const Operation s_aoperation[] = {
    {"StartAndStop", false, Nothing, StartAndStop, ForgetRegistration},
    {"ProfileGetSetWrite", true, WriteProfile, GetSetWriteProfile, ForgetProfiles},
    {"XmlLoadAndDispatch", true, Nothing, LoadAndDispatch, DestroyDocument},
    {"SharedFileOpen", true, CreateSharedFile, OpenShared, FreeShared},
    {"SharedPageFileOpen", true, CreateSharedPageFile, OpenShared, FreeShared},
    {"LogConfigure", true, RememberLog, ConfigureLog, LogStillWrites},
};

// What the memory manager holds: its counts and the addresses in its table.
struct Holdings
{
    int32_t m_lCurrentCount = 0;
    uint32_t m_u32CurrentBytes = 0;
    std::vector<void*> m_apvSlot;

    static Holdings Now()
    {
        Holdings holdings;
        if (!g_posmem || !g_posmem->m_posmemimpl) return holdings;
        const COsMemImpl::Pod& pod = g_posmem->m_posmemimpl->pod;
        holdings.m_lCurrentCount = pod.m_lCurrentCount;
        holdings.m_u32CurrentBytes = pod.m_u32CurrentBytes;
        for (void* pv : pod.m_apvSlot)
            if (pv) holdings.m_apvSlot.push_back(pv);
        std::sort(holdings.m_apvSlot.begin(), holdings.m_apvSlot.end());
        return holdings;
    }
    bool operator==(const Holdings& a_other) const
    {
        return m_lCurrentCount == a_other.m_lCurrentCount && m_u32CurrentBytes == a_other.m_u32CurrentBytes &&
               m_apvSlot == a_other.m_apvSlot;
    }
};

class AllocationFailures : public testing::TestWithParam<Operation>
{
protected:
    static void SetUpTestSuite()
    {
        allocfail::Install();
        // The first exception a thread throws makes the C++ run-time set up that
        // thread's exception state, kept for the thread's life; a failed "new"
        // throws inside the run-time's nothrow form. Done here, it is not taken
        // for something an operation left behind.
        try
        {
            throw std::bad_alloc();
        }
        catch (const std::bad_alloc&)
        {
        }
    }

    void SetUp() override
    {
        if (!GetParam().m_bStarted) return;
        OsServicesSetRegistration(s_szRegistration);
        OsServicesStart(nullptr);
        ASSERT_NE(nullptr, g_posmem);
        ASSERT_NE(nullptr, g_poslog);
        // The data source manager's entry points: any block an operation hands
        // over is taken from them, and may fail like the others.
        ASSERT_EQ(OS_STS_SUCCESS, g_posmem->OsMemSetCallbacks(allocfail::DsmAlloc, allocfail::DsmFree,
                                                               allocfail::DsmLock, allocfail::DsmUnlock));
    }
    void TearDown() override
    {
        if (!GetParam().m_bStarted) return;
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }

    // One run of the operation with allocation a_lFail failing (0: none);
    // returns how many allocations it made.
    int32_t RunOnce(int32_t a_lFail)
    {
        const Operation& operation = GetParam();
        // Each run has its own folders, so that no run sees what an earlier one left.
        ostest::TempFolder temp;
        std::unique_ptr<ostest::EnvScope> pfolders;
        if (!operation.m_bStarted) pfolders.reset(new ostest::EnvScope("ORB_SHGETFOLDERPATH", temp.Path().c_str()));
        OperationRun run;
        run.m_strFolder = temp.Path();
        Holdings holdingsBefore = Holdings::Now();
        operation.m_pfnPrepare(run);

        allocfail::Arm(a_lFail);
        std::string strWrong = operation.m_pfnPerform(run);
        int32_t lCount = allocfail::Disarm();
        strWrong += operation.m_pfnRelease(run);

        EXPECT_EQ("", strWrong);
        EXPECT_EQ("", allocfail::Outstanding()) << "blocks obtained by the operation and never released";
        Holdings holdingsAfter = Holdings::Now();
        EXPECT_TRUE(holdingsBefore == holdingsAfter)
            << "memory manager before: CC " << holdingsBefore.m_lCurrentCount << " CB "
            << holdingsBefore.m_u32CurrentBytes << " entries " << holdingsBefore.m_apvSlot.size() << ", after: CC "
            << holdingsAfter.m_lCurrentCount << " CB " << holdingsAfter.m_u32CurrentBytes << " entries "
            << holdingsAfter.m_apvSlot.size();
        return lCount;
    }

    ostest::TempFolder m_temp;
    ostest::StartEnvironment m_environment{m_temp.Path()};
};
}  // namespace

EOSSTS CAlloc::CAlloc_OnDoc(OsXmlCallback* a_posxmlcallback)
{
    ++Calls(a_posxmlcallback);
    return OS_STS_SUCCESS;
}

EOSSTS CAlloc::CAlloc_OnItem(OsXmlCallback* a_posxmlcallback)
{
    ++Calls(a_posxmlcallback);
    return OS_STS_SUCCESS;
}

TEST_P(AllocationFailures, EachAllocationFailsInTurn)
{
    RunOnce(0);   // what a first use keeps for the process's life is taken here
    const int32_t lTotal = RunOnce(0);
    ASSERT_GT(lTotal, 0) << "the operation allocates nothing that could fail";
    for (int32_t l = 1; l <= lTotal && !HasFatalFailure(); ++l)
    {
        SCOPED_TRACE("allocation " + std::to_string(l) + " of " + std::to_string(lTotal) + " fails");
        RunOnce(l);
    }
    EXPECT_EQ(lTotal, RunOnce(0)) << "after the failures the operation allocates as it did before them";
    printf("%s: %d allocations, each failed once\n", GetParam().m_szName, lTotal);
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailures, testing::ValuesIn(s_aoperation),
                         [](const testing::TestParamInfo<Operation>& a_info) { return a_info.param.m_szName; });
