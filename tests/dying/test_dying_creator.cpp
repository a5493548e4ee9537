// A process killed while it creates a file that other processes read: a
// group's backing file, a link document, a file-backed block. The creator is
// stopped inside the library's own creation, at one system call, and killed
// there (dying_creator). Meanwhile and afterwards the others must find the
// old state or the whole new one: they join, open or create again, and are
// never refused for good nor handed a block that is not the creator's.
#include "test_dying.h"
#include "os_testlisting.h"

#include "os_coscfg.h"
#include "os_coscfg_services.h"
#include "os_cosmem.h"
#include "os_cossync.h"

#include <cstring>
#include <memory>
#include <vector>

using dyingtest::DyingChild;
using dyingtest::Unique;

namespace
{
// Where the creator is stopped, and what that leaves.
struct Stop
{
    const char* m_szCall;
    int m_iNth;
    const char* m_szWhen;
    const char* m_szLeaves;
};

std::string Arguments(const char* a_szWhat, const std::string& a_strTarget, const Stop& a_stop)
{
    return std::string(a_szWhat) + " \"" + a_strTarget + "\" " + a_stop.m_szCall + " " + std::to_string(a_stop.m_iNth) +
           " " + a_stop.m_szWhen;
}

DWORD WINAPI EndAtOnce(void*)
{
    return 0;
}

class DyingCreator : public dyingtest::ServicesInTempFolder
{
protected:
    std::string GroupFile(const std::string& a_strGroup) const
    {
        return std::string(g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY)) + "\\" + a_strGroup;
    }
};

// Members of one group in this process, joined one after another.
class Members
{
public:
    explicit Members(const std::string& a_strGroup) : m_strGroup(a_strGroup) {}
    EOSSTS Join()
    {
        m_apossync.emplace_back(new COsSync);
        std::string strName = Unique(m_strGroup + ".m" + std::to_string(m_apossync.size()));
        return m_apossync.back()->EventCreate(strName.c_str(), m_strGroup.c_str());
    }
    COsSync& operator[](size_t a_sizet) { return *m_apossync[a_sizet]; }
    const OsSyncGroup& Block() const { return *m_apossync.front()->m_possyncimpl->pod.m_possyncgroupShared; }
    // A wait of the first member reports the member that was set.
    void ExpectWaitsWork()
    {
        ASSERT_GE(m_apossync.size(), 2u);
        ASSERT_EQ(OS_STS_SUCCESS, m_apossync.back()->EventSet());
        char szName[MAX_PATH] = "";
        EXPECT_EQ(OS_STS_SUCCESS, m_apossync.front()->EventWait(dyingtest::s_dwLongMs, szName, sizeof(szName)));
        char szExpected[MAX_PATH] = "";
        m_apossync.back()->GetName(szExpected, sizeof(szExpected));
        EXPECT_STREQ(szExpected, szName);
    }
    void LeaveAll() { m_apossync.clear(); }

private:
    std::string m_strGroup;
    std::vector<std::unique_ptr<COsSync>> m_apossync;
};
}  // namespace

TEST_F(DyingCreator, AGroupCreatorKilledBeforeTheBlockHoldsItsSizeLeavesAGroupOthersJoin)
{
    const Stop astop[] = {
        {"CreateFileW", 1, "after", "the file created, still empty"},
        {"MapViewOfFile", 1, "after", "the file sized and mapped, the block's size not written"},
    };
    int iRun = 0;
    for (const Stop& stop : astop)
    {
        for (bool bJoinMeanwhile : {false, true})
        {
            SCOPED_TRACE(std::string(stop.m_szLeaves) + (bJoinMeanwhile ? ", a member joins meanwhile" : ", alone"));
            const std::string strGroup = Unique("cgroup" + std::to_string(++iRun));
            Members members(strGroup);
            DyingChild child(Arguments("group", strGroup, stop), "dying_creator.exe");
            ASSERT_TRUE(child.StartAndWaitUntilHeld()) << "exit " << child.ExitCode();
            ASSERT_TRUE(ostest::PathExists(GroupFile(strGroup)));
            if (bJoinMeanwhile)
            {
                ASSERT_EQ(OS_STS_SUCCESS, members.Join());
            }
            child.Kill();
            // Alone, the creator took its file with it.
            EXPECT_EQ(bJoinMeanwhile, ostest::PathExists(GroupFile(strGroup)));

            for (int i = 0; i < 3; ++i) ASSERT_EQ(OS_STS_SUCCESS, members.Join()) << i;
            EXPECT_EQ(OS_SYNC_GROUPSIZE, members.Block().m_u64Size);
            members.ExpectWaitsWork();
            members.LeaveAll();
            EXPECT_FALSE(ostest::PathExists(GroupFile(strGroup))) << "the last member to leave takes the file";
        }
    }
}

TEST_F(DyingCreator, AGroupFileThatOutlivedItsMembersIsJoined)
{
    // A power cut leaves the file (it is deleted when its last handle
    // closes, which a power cut never does), in whatever state it was.
    const std::string strDead = Unique("dead");
    HANDLE hthread = CreateThread(nullptr, 0, &EndAtOnce, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, hthread);
    WaitForSingleObject(hthread, INFINITE);
    DWORD dwEndedThread = GetThreadId(hthread);
    CloseHandle(hthread);
    std::string strFull(OS_SYNC_GROUPSIZE, '\0');
    OsSyncGroup* possyncgroup = reinterpret_cast<OsSyncGroup*>(&strFull[0]);
    possyncgroup->m_u64Size = OS_SYNC_GROUPSIZE;
    possyncgroup->m_lLock = static_cast<LONG>(dwEndedThread);
    for (int i = 0; i < OS_SYNC_GROUPSLOTS; ++i)
    {
        possyncgroup->m_au32Handle[i] = 0x100 + 4 * i;
        strcpy(possyncgroup->m_aszName[i], (strDead + std::to_string(i)).c_str());
    }
    const struct
    {
        const char* m_szState;
        std::string m_strBytes;
    } aleft[] = {
        {"empty", std::string()},
        {"zeros", std::string(65536, '\0')},
        {"full of ended members, locked by an ended thread", strFull},
    };
    int iRun = 0;
    for (const auto& left : aleft)
    {
        SCOPED_TRACE(left.m_szState);
        const std::string strGroup = Unique("left" + std::to_string(++iRun));
        ostest::WriteFile(GroupFile(strGroup), left.m_strBytes);
        Members members(strGroup);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(OS_STS_SUCCESS, members.Join()) << i;
        EXPECT_EQ(OS_SYNC_GROUPSIZE, members.Block().m_u64Size);
        members.ExpectWaitsWork();
    }
}

TEST_F(DyingCreator, ALinkDocumentIsSeenWholeOrNotAtAllWhileItsCreatorIsKilledWritingIt)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    const Stop astop[] = {
        {"CreateFileW", 1, "after", "the file created"},
        {"CreateFileMappingW", 2, "after", "the file as long as the document, all zeros"},
        {"MapViewOfFile", 1, "after", "the document about to be copied in"},
        {"SetFileInformationByHandle", 1, "after", "the document in place, the block not yet handed out"},
    };
    int iRun = 0;
    for (const Stop& stop : astop)
    {
        SCOPED_TRACE(stop.m_szLeaves);
        const std::string strFolder = m_temp.Join("links" + std::to_string(++iRun));
        CreateDirectoryA(strFolder.c_str(), nullptr);
        const std::string strFile = strFolder + "\\block.lnk";
        DyingChild child(Arguments("link", strFile, stop), "dying_creator.exe");
        ASSERT_TRUE(child.StartAndWaitUntilHeld()) << "exit " << child.ExitCode();

        // A peer that opens the name now fails, or reaches the creator's
        // block: never maps the small file itself, nor lengthens it.
        for (uint32_t u32Size : {0u, 4096u})
        {
            void* pv = osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strFile.c_str(), u32Size, 0, -1,
                                              OS_SHAREDLOCK_NONE, 0, OS_HERE);
            if (!pv) continue;
            OsMemSettings osmemsettings = {};
            osmem.OsMemGetSettings(pv, &osmemsettings, false);
            EXPECT_EQ(4096u, osmemsettings.m_sizetSize) << "opened with size " << u32Size;
            osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
            EXPECT_GT(256u, ostest::ReadOpenFile(strFile).size()) << "opened with size " << u32Size;
        }
        child.Kill();

        // Nothing is left: neither the name nor a file beside it.
        EXPECT_EQ(std::vector<std::string>(), ostest::FilesIn(strFolder));
        osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPPAGEFILEASNEEDED);
        void* pv = osmem.OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, strFile.c_str(), 4096, 0, 4096,
                                          OS_SHAREDLOCK_NONE, 0, OS_HERE);
        ASSERT_NE(nullptr, pv) << "the name can be created again";
        EXPECT_EQ(0, ostest::ReadOpenFile(strFile).compare(0, 7, "<osmem>"));
        osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
        EXPECT_EQ(std::vector<std::string>(), ostest::FilesIn(strFolder));
    }
}

TEST_F(DyingCreator, AFileBackedBlockWhoseCreatorWasKilledBeforeSizingItIsOpenedOrCreatedAgain)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    const uint32_t u32Granularity = osmem.OsMemGetGranularity();
    const Stop astop[] = {
        {"SetEndOfFile", 1, "before", "the file created, not sized"},
        {"MapViewOfFile", 1, "after", "the file sized and mapped"},
    };
    int iRun = 0;
    for (const Stop& stop : astop)
    {
        SCOPED_TRACE(stop.m_szLeaves);
        const std::string strFile = m_temp.Join("block" + std::to_string(++iRun) + ".blk");
        {
            DyingChild child(Arguments("block", strFile, stop), "dying_creator.exe");
            ASSERT_TRUE(child.StartAndWaitUntilHeld()) << "exit " << child.ExitCode();
        }
        // The file stays (such a block outlives its creator). An open that
        // takes the file's size fails cleanly on an empty file; an open that
        // names the size gets a block of zeros; a creation starts afresh.
        void* pvAsIs = osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strFile.c_str(), 0, 0, -1, OS_SHAREDLOCK_NONE,
                                              OS_SHAREDFLAG_NOPAGEFILE, OS_HERE);
        EXPECT_EQ(pvAsIs == nullptr, ostest::ReadOpenFile(strFile).empty());
        if (pvAsIs) osmem.OsMemFree(pvAsIs, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
        char* pch = static_cast<char*>(osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strFile.c_str(), 4096, 0, 4096,
                                                              OS_SHAREDLOCK_NONE, OS_SHAREDFLAG_NOPAGEFILE, OS_HERE));
        ASSERT_NE(nullptr, pch);
        EXPECT_EQ(std::string(4096, '\0'), std::string(pch, 4096));
        osmem.OsMemFree(pch, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
        pch = static_cast<char*>(osmem.OsMemSharedAlloc(OS_SHAREDALLOC_CREATE, strFile.c_str(), 4096, 0, 4096,
                                                        OS_SHAREDLOCK_NONE, OS_SHAREDFLAG_NOPAGEFILE, OS_HERE));
        ASSERT_NE(nullptr, pch);
        osmem.OsMemFree(pch, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
        EXPECT_EQ(u32Granularity, ostest::ReadOpenFile(strFile).size());
    }
}
