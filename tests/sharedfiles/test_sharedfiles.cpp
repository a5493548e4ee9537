// Each system call with which a shared file is created (the open, the byte
// lock, the size, the mappings, the view, the move into place) fails in turn.
// Each time the creation either fails, with nothing left behind (no file, no
// file beside it, no table entry, no handle), or the failed call was one the
// creation may go on without, and the block it hands out works.
#include "failing_calls.h"
#include "os_testlisting.h"
#include "os_testsupport.h"

#include "os_coscfg.h"
#include "os_coscfg_services.h"
#include "os_cosmem.h"
#include "os_cossync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{

DWORD HandleCount()
{
    DWORD dwCount = 0;
    GetProcessHandleCount(GetCurrentProcess(), &dwCount);
    return dwCount;
}

// One creation: makes it (true when it succeeded), checks what it made, and undoes it.
struct Creation
{
    const char* m_szWhat;
    std::function<bool()> m_fnCreate;
    std::function<void()> m_fnCheckAndRelease;
};

// Runs the creation with each of its calls failing in turn, then with none.
void FailEachCallInTurn(const Creation& a_creation, const std::string& a_strFolder)
{
    failingcalls::Install();
    for (int32_t lFail = 1;; ++lFail)
    {
        DWORD dwHandles = HandleCount();
        failingcalls::Arm(lFail);
        bool bCreated = a_creation.m_fnCreate();
        int32_t lCalls = failingcalls::Disarm();
        std::string strFailed = failingcalls::Failed();
        SCOPED_TRACE(std::string(a_creation.m_szWhat) + ", call " + std::to_string(lFail) + " " + strFailed);
        if (bCreated)
        {
            a_creation.m_fnCheckAndRelease();
        }
        EXPECT_EQ(std::vector<std::string>(), ostest::FilesIn(a_strFolder));
        EXPECT_EQ(dwHandles, HandleCount());
        if (lFail > lCalls) break;
        EXPECT_FALSE(strFailed.empty());
    }
}

class SharedFiles : public testing::Test
{
protected:
    ostest::TempFolder m_temp;
    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
    std::string m_strFile = m_temp.Join("shared.blk");
    void* m_pv = nullptr;

    bool Create(EOSSHAREDALLOC a_eossharedalloc, uint32_t a_u32Size, uint8_t a_u8Flags)
    {
        m_pv = m_osmem.OsMemSharedAlloc(a_eossharedalloc, m_strFile.c_str(), a_u32Size, 0,
                                        static_cast<int32_t>(a_u32Size), OS_SHAREDLOCK_ALWAYS, a_u8Flags, OS_HERE);
        return m_pv != nullptr;
    }
    // Another mapping of the name sees what the block holds.
    void ExpectSeenByName(uint32_t a_u32Size, uint8_t a_u8Flags)
    {
        strcpy(static_cast<char*>(m_pv), "whole");
        void* pvPeer = m_osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, m_strFile.c_str(), a_u32Size, 0, -1,
                                                OS_SHAREDLOCK_NONE, a_u8Flags, OS_HERE);
        ASSERT_NE(nullptr, pvPeer);
        EXPECT_STREQ("whole", static_cast<char*>(pvPeer));
        m_osmem.OsMemFree(pvPeer, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
    }
    void Release()
    {
        m_osmem.OsMemFree(m_pv, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
        m_pv = nullptr;
        // Removes what a block that outlives its creator left, for the next round.
        DeleteFileA(m_strFile.c_str());
    }
    void ExpectTableEmpty()
    {
        OsMemSettings osmemsettings;
        EXPECT_NE(OS_STS_SUCCESS, m_osmem.OsMemGetFileSettings(m_strFile.c_str(), &osmemsettings, true));
    }
};
}  // namespace

TEST_F(SharedFiles, ALinkDocumentIsMadeWholeOrNotAtAll)
{
    m_osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPPAGEFILEASNEEDED);
    FailEachCallInTurn({"link document", [&] { return Create(OS_SHAREDALLOC_CREATESHARED, 4096, 0); },
                        [&] {
                            std::string strDoc = ostest::ReadOpenFile(m_strFile);
                            EXPECT_EQ(0, strDoc.compare(0, 7, "<osmem>"));
                            EXPECT_EQ('\0', strDoc.back());
                            ExpectSeenByName(0, 0);
                            Release();
                        }},
                       m_temp.Path());
    ExpectTableEmpty();
}

TEST_F(SharedFiles, AFileBackedBlockIsMadeWholeOrLeavesNoFile)
{
    const EOSSHAREDALLOC aeossharedalloc[] = {OS_SHAREDALLOC_CREATE, OS_SHAREDALLOC_CREATESHARED,
                                              OS_SHAREDALLOC_OPENALWAYS};
    for (EOSSHAREDALLOC eossharedalloc : aeossharedalloc)
    {
        SCOPED_TRACE(static_cast<int>(eossharedalloc));
        FailEachCallInTurn({"file-backed block", [&] { return Create(eossharedalloc, 2128, OS_SHAREDFLAG_NOPAGEFILE); },
                            [&] {
                                ExpectSeenByName(2128, OS_SHAREDFLAG_NOPAGEFILE);
                                Release();
                            }},
                           m_temp.Path());
        ExpectTableEmpty();
    }
}

TEST_F(SharedFiles, AGroupIsJoinedOrRefusedWithoutAFileLeftBehind)
{
    ostest::StartEnvironment environment(m_temp.Path());
    OsServicesSetRegistration("<uniquename>sharedfiles</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    ASSERT_NE(nullptr, g_poscfg);
    const std::string strCommon = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY);
    const std::string strGroup = "sharedfiles." + std::to_string(GetCurrentProcessId());
    const std::string strEvent = strGroup + ".event";
    std::vector<std::string> astrBefore = ostest::FilesIn(strCommon);
    failingcalls::Install();
    for (int32_t lFail = 1;; ++lFail)
    {
        COsSync ossync;
        failingcalls::Arm(lFail);
        EOSSTS eossts = ossync.EventCreate(strEvent.c_str(), strGroup.c_str());
        int32_t lCalls = failingcalls::Disarm();
        SCOPED_TRACE("call " + std::to_string(lFail) + " " + failingcalls::Failed());
        if (eossts == OS_STS_SUCCESS)
        {
            // Joined: the block is whole, and a second member finds it.
            EXPECT_EQ(OS_SYNC_GROUPSIZE, ossync.m_possyncimpl->pod.m_possyncgroupShared->m_u64Size);
            COsSync ossecond;
            EXPECT_EQ(OS_STS_SUCCESS, ossecond.EventCreate((strEvent + "2").c_str(), strGroup.c_str()));
            EXPECT_EQ(1, ossecond.m_possyncimpl->pod.m_lSlot);
        }
        else
        {
            EXPECT_EQ(OS_STS_FAILURE, eossts);
        }
        ossync.EventClose();
        EXPECT_EQ(astrBefore, ostest::FilesIn(strCommon));
        if (lFail > lCalls) break;
    }
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
}
