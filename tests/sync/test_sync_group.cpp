// Groups within one process: the block in the common folder, slots taken and
// given back, the wait that names whichever member was set, and blocks that
// another party left in a state the members must not trust.
#include "test_sync.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace synctest;

namespace
{
// Adds helpers that create numbered members of one group, so the tests can check names and slots
// by index.
class SyncGroup : public SyncServices
{
protected:
    // Members "<tag>.0" ... of one group.
    std::vector<std::unique_ptr<COsSync>> Members(const std::string& a_strGroup, int a_iCount)
    {
        // Members are held through unique_ptr, so a test can end one of them early with reset()
        // and keep the rest. Each create is expected to succeed, and the index is printed on
        // failure.
        std::vector<std::unique_ptr<COsSync>> aposmember;
        for (int i = 0; i < a_iCount; ++i)
        {
            aposmember.emplace_back(new COsSync);
            EXPECT_EQ(OS_STS_SUCCESS, aposmember.back()->EventCreate(MemberName(i).c_str(), a_strGroup.c_str())) << i;
        }
        return aposmember;
    }
    // The same name is built both when creating and when checking, so the name expected for member
    // i always matches the one it was given.
    static std::string MemberName(int a_i) { return Unique("member." + std::to_string(a_i)); }
};

// A block as another party could have left it in the group's file.
std::string BlockBytes(uint64_t a_u64Size, LONG a_lLock)
{
    // Puts the size in bytes 0 to 7 and the lock value at byte offset 8, with zeros elsewhere. The
    // tests write these bytes to the group's file before any member joins.
    std::string strBytes(4096, '\0');
    memcpy(&strBytes[0], &a_u64Size, sizeof(a_u64Size));
    memcpy(&strBytes[8], &a_lLock, sizeof(a_lLock));
    return strBytes;
}
}  // namespace

TEST_F(SyncGroup, MembersShareOneBlockBehindAFileInTheCommonFolder)
{
    const std::string strGroup = Unique("shared");
    const std::string strFile = GroupFile(strGroup);
    {
        auto aposmember = Members(strGroup, 2);
        ASSERT_TRUE(ostest::PathExists(strFile));
        const COsSyncImpl::Pod& first = aposmember[0]->m_possyncimpl->pod;
        const COsSyncImpl::Pod& second = aposmember[1]->m_possyncimpl->pod;
        EXPECT_EQ(OS_SYNCNAMING_GROUP, first.m_eossyncnaming);

        // The block holds the size, an unheld lock, each member's handle cut to 32 bits in the
        // slot it took, and each member's name. Slot 2 is still empty.
        const OsSyncGroup& block = *first.m_possyncgroupShared;
        EXPECT_EQ(OS_SYNC_GROUPSIZE, block.m_u64Size);
        EXPECT_EQ(0, block.m_lLock);
        EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first.m_hSync)), block.m_au32Handle[0]);
        EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(second.m_hSync)), block.m_au32Handle[1]);
        EXPECT_EQ(MemberName(0), block.m_aszName[0]);
        EXPECT_EQ(MemberName(1), block.m_aszName[1]);
        EXPECT_EQ(0u, block.m_au32Handle[2]);
        EXPECT_EQ(0, first.m_lSlot);
        EXPECT_EQ(1, second.m_lSlot);
        EXPECT_EQ(0, memcmp(&block, second.m_possyncgroupShared, sizeof(block))) << "the second maps the same block";

        // Leaving gives the slot back; the next member takes the first free one.
        aposmember[0].reset();
        // Destroying the first member clears its slot, as seen through the second member's
        // mapping. The third member then takes slot 0, the lowest free slot.
        EXPECT_EQ(0u, second.m_possyncgroupShared->m_au32Handle[0]);
        EXPECT_STREQ("", second.m_possyncgroupShared->m_aszName[0]);
        COsSync osthird;
        ASSERT_EQ(OS_STS_SUCCESS, osthird.EventCreate(MemberName(2).c_str(), strGroup.c_str()));
        EXPECT_EQ(0, osthird.m_possyncimpl->pod.m_lSlot);
    }
    // The file exists while any member remains and is gone once both remaining members leave
    // scope.
    EXPECT_FALSE(ostest::PathExists(strFile)) << "the file goes with its last member";
}

TEST_F(SyncGroup, AWaitOnAnyMemberNamesTheOneThatWasSet)
{
    const std::string strGroup = Unique("anyset");
    auto aposmember = Members(strGroup, OS_SYNC_GROUPSLOTS);
    // A watched process comes first in the list: the last member then sits
    // at position eight.
    COsSync& oswaiter = *aposmember[0];
    // The watched handle is the test's own process, which stays unsignalled during the test, so
    // every wait below is woken by a member being set.
    ASSERT_EQ(OS_STS_SUCCESS, oswaiter.EventWatchProcess(static_cast<int32_t>(GetCurrentProcessId()), nullptr));
    for (int i = 0; i < OS_SYNC_GROUPSLOTS; ++i)
    {
        SCOPED_TRACE(i);
        // Each set is taken by exactly one wait, which reports that member's name; the following
        // zero wait finds nothing left.
        ASSERT_EQ(OS_STS_SUCCESS, aposmember[i]->EventSet());
        char szName[MAX_PATH] = "";
        EXPECT_EQ(OS_STS_SUCCESS, oswaiter.EventWait(s_dwLongMs, szName, sizeof(szName)));
        EXPECT_EQ(MemberName(i), szName);
        EXPECT_EQ(OS_STS_TIMEOUT, oswaiter.EventWait(0, szName, sizeof(szName))) << "the set was taken once";
    }
    // Any member waits on the whole group.
    aposmember[0]->EventSet();
    char szName[MAX_PATH] = "";
    EXPECT_EQ(OS_STS_SUCCESS, aposmember[5]->EventWait(s_dwLongMs, szName, sizeof(szName)));
    EXPECT_EQ(MemberName(0), szName);
    EXPECT_EQ(OS_STS_TIMEOUT, aposmember[5]->EventWait(0, nullptr, 0));

    // A name cut to fit the caller's buffer is no success: the wait took the
    // signal, and says the name is incomplete.
    const size_t sizetShort = MemberName(2).size();
    // sizetShort equals the name's length, one byte short of room. The wait answers
    // OS_STS_NOMEMORY and leaves sizetShort - 1 characters plus a terminator, yet it still
    // consumes the signal.
    aposmember[2]->EventSet();
    std::string strCut(sizetShort, 'x');
    EXPECT_EQ(OS_STS_NOMEMORY, aposmember[5]->EventWait(s_dwLongMs, &strCut[0], sizetShort));
    EXPECT_EQ(MemberName(2).substr(0, sizetShort - 1), strCut.c_str());
    EXPECT_EQ(OS_STS_TIMEOUT, aposmember[5]->EventWait(0, nullptr, 0)) << "the signal was taken all the same";
}

TEST_F(SyncGroup, ANinthMemberIsRefusedAndTheEightStayAsTheyWere)
{
    const std::string strGroup = Unique("full");
    auto aposmember = Members(strGroup, OS_SYNC_GROUPSLOTS);
    const OsSyncGroup* possyncgroup = aposmember[0]->m_possyncimpl->pod.m_possyncgroupShared;
    // A copy of the whole block is taken before the refusal and compared byte for byte afterwards.
    const OsSyncGroup before = *possyncgroup;

    COsSync osninth;
    // LastRefusal is empty before any refusal. It names OS_SYNC_GROUPFULL after the refused create
    // and is empty again once a create succeeds.
    EXPECT_STREQ("", osninth.LastRefusal());
    EXPECT_EQ(OS_STS_FAILURE, osninth.EventCreate(MemberName(8).c_str(), strGroup.c_str()));
    EXPECT_STREQ(OS_SYNC_GROUPFULL, osninth.LastRefusal()) << "the caller learns why without the log";
    EXPECT_EQ(OS_SYNCSTATE_UNDEFINED, osninth.m_possyncimpl->pod.m_eossyncstate);
    EXPECT_EQ(nullptr, OpenEventA(SYNCHRONIZE, FALSE, Kernel(MemberName(8)).c_str()));
    EXPECT_EQ(0, memcmp(&before, possyncgroup, sizeof(before)));

    // Freeing slot 3 lets the same refused object join, and it takes exactly that slot.
    aposmember[3].reset();
    EXPECT_EQ(OS_STS_SUCCESS, osninth.EventCreate(MemberName(8).c_str(), strGroup.c_str()));
    EXPECT_STREQ("", osninth.LastRefusal());
    EXPECT_EQ(3, osninth.m_possyncimpl->pod.m_lSlot);
}

TEST_F(SyncGroup, ABlockLeftByAnotherPartyIsCheckedUnderItsLock)
{
    struct Case
    {
        const char* m_szWhat;
        uint64_t m_u64Size;
        LONG m_lLock;
        EOSSTS m_eossts;
    };
    // A size other than OS_SYNC_GROUPSIZE is refused with OS_STS_FAILURE. A lock word left at 1
    // answers OS_STS_BUSY. A size of 0 is accepted: the size is filled in and the member takes
    // slot 0.
    const Case acase[] = {
        {"a smaller layout", 100, 0, OS_STS_FAILURE},
        {"a lock held by a process that ended", OS_SYNC_GROUPSIZE, 1, OS_STS_BUSY},
        {"mapped by its creator, size not yet written", 0, 0, OS_STS_SUCCESS},
    };
    int i = 0;
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_szWhat);
        // The counter gives each case its own group and file, so the bytes written for one case
        // never meet another.
        const std::string strGroup = Unique("left." + std::to_string(i++));
        const std::string strFile = GroupFile(strGroup);
        const std::string strBytes = BlockBytes(c.m_u64Size, c.m_lLock);
        ostest::WriteFile(strFile, strBytes);

        COsSync ossync;
        EXPECT_EQ(c.m_eossts, ossync.EventCreate(Unique("left").c_str(), strGroup.c_str()));
        // For refused cases the object stays undefined and the file keeps exactly the bytes
        // written into it.
        if (c.m_eossts != OS_STS_SUCCESS)
        {
            EXPECT_EQ(OS_SYNCSTATE_UNDEFINED, ossync.m_possyncimpl->pod.m_eossyncstate);
            EXPECT_EQ(strBytes, ostest::ReadFile(strFile)) << "a refused block is not written";
            continue;
        }
        const OsSyncGroup& block = *ossync.m_possyncimpl->pod.m_possyncgroupShared;
        EXPECT_EQ(OS_SYNC_GROUPSIZE, block.m_u64Size);
        EXPECT_EQ(Unique("left"), block.m_aszName[0]);
    }
}
