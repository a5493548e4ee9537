// Across processes: a wait that watches another process, and a group whose
// members live in two processes.
#include "test_sync.h"

#include <memory>
#include <vector>

using namespace synctest;

namespace
{
// Adds nothing to SyncServices, so each test runs with the services started in SetUp and stopped
// in TearDown.
class SyncProcess : public SyncServices
{
};
}  // namespace

TEST_F(SyncProcess, AWatchedProcessThatEndsEndsTheWait)
{
    // The watch is tried two ways: once with the child's own process handle passed in, and once
    // with a null handle so that the watch must open the process from its id.
    for (bool bBorrowed : {false, true})
    {
        SCOPED_TRACE(bBorrowed ? "handle given" : "opened by id");
        const std::string strGo = Unique(bBorrowed ? "go.borrowed" : "go.opened");
        // The child runs "wait-event" on this manual-reset event and stays alive until it is set,
        // so the zero-time poll below must time out.
        Handle hgo(RawEvent(strGo));
        Child child("wait-event " + strGo);
        ASSERT_TRUE(child.Started());

        COsSync ossync;
        ASSERT_EQ(OS_STS_SUCCESS, ossync.EventCreate(nullptr, nullptr));
        ASSERT_EQ(OS_STS_SUCCESS,
                  ossync.EventWatchProcess(static_cast<int32_t>(child.Id()), bBorrowed ? child.Process() : nullptr));
        EXPECT_EQ(OS_STS_TIMEOUT, ossync.EventWait(0, nullptr, 0));

        SetEvent(hgo.Get());
        // Ending the watched process ends the wait with ABANDONED, not SUCCESS, even though
        // nothing set the event.
        EXPECT_EQ(OS_STS_ABANDONED, ossync.EventWait(s_dwLongMs, nullptr, 0));
        // Child::Wait gives 0xFFFFFFFF if the child did not end within s_dwLongMs, so 3 shows that
        // the child ended after its event was set.
        EXPECT_EQ(3u, child.Wait());
        ossync.EventClose();
        if (bBorrowed)
        {
            DWORD dwExitCode = 0;
            // GetExitCodeProcess works only on an open handle, so this checks that EventClose left
            // the borrowed handle alone.
            EXPECT_TRUE(GetExitCodeProcess(child.Process(), &dwExitCode)) << "the caller's handle stays open";
        }
    }
}

TEST_F(SyncProcess, AWatchCanBeRefusedReplacedAndStopped)
{
    const std::string strGo = Unique("go.stopped");
    Handle hgo(RawEvent(strGo));
    Child child("wait-event " + strGo);
    ASSERT_TRUE(child.Started());
    COsSync ossync;
    ASSERT_EQ(OS_STS_SUCCESS, ossync.EventCreate(nullptr, nullptr));
    const int32_t lChild = static_cast<int32_t>(child.Id());

    // The refused call must leave both watch fields empty, with no id and no handle half set.
    EXPECT_EQ(OS_STS_FAILURE, ossync.EventWatchProcess(lChild, INVALID_HANDLE_VALUE));
    EXPECT_EQ(0, ossync.m_possyncimpl->pod.m_lProcessId);
    EXPECT_EQ(nullptr, ossync.m_possyncimpl->pod.m_hProcess);

    // Watching this process replaces the watch on the child, then no watch at all.
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventWatchProcess(lChild, nullptr));
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventWatchProcess(static_cast<int32_t>(GetCurrentProcessId()), nullptr));
    EXPECT_EQ(static_cast<int32_t>(GetCurrentProcessId()), ossync.m_possyncimpl->pod.m_lProcessId);
    // Id 0 removes the watch, and the handle opened for this process goes with it.
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventWatchProcess(0, nullptr));
    EXPECT_EQ(nullptr, ossync.m_possyncimpl->pod.m_hProcess);

    SetEvent(hgo.Get());
    EXPECT_EQ(3u, child.Wait());
    // If the watch on the child were still in place, this poll would come back ABANDONED, as in
    // the test above.
    EXPECT_EQ(OS_STS_TIMEOUT, ossync.EventWait(0, nullptr, 0)) << "the ended child is no longer watched";
}

TEST_F(SyncProcess, MembersInTwoProcessesWakeEachOtherByName)
{
    const std::string strGroup = Unique("twoprocesses");
    const std::string strOurs = Unique("ours");
    const std::string strTheirs = Unique("theirs");
    const std::string strReady = Unique("ready");
    const std::string strStep = Unique("step");
    const std::string strGo = Unique("go");
    Handle hready(RawEvent(strReady));
    Handle hstep(RawEvent(strStep));
    Handle hgo(RawEvent(strGo));

    COsSync ossync;
    ASSERT_EQ(OS_STS_SUCCESS, ossync.EventCreate(strOurs.c_str(), strGroup.c_str()));
    // The child gets its own member name, the group, our member's name, then the three events it
    // uses to report that it joined, to report the step and to wait for the end.
    Child child("member " + strTheirs + " " + strGroup + " " + strOurs + " " + strReady + " " + strStep + " " + strGo);
    ASSERT_TRUE(child.Started());
    // Waiting on the child's process as well means a child that dies early ends this wait at once
    // with WAIT_OBJECT_0 + 1, instead of stalling for s_dwLongMs.
    HANDLE ahwait[] = {hready.Get(), child.Process()};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, ahwait, FALSE, s_dwLongMs)) << "child ended: " << child.Wait();
    // The child joined the group, so its name shows in slot 1 of the shared block, read here
    // through our own member.
    EXPECT_EQ(strTheirs, ossync.m_possyncimpl->pod.m_possyncgroupShared->m_aszName[1]);

    // The child's wait wakes on our member; ours then on the child's.
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventSet());
    ahwait[0] = hstep.Get();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, ahwait, FALSE, s_dwLongMs)) << "child ended: " << child.Wait();
    char szName[MAX_PATH] = "";
    // EventWait writes the name of the member that woke it into szName.
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventWait(s_dwLongMs, szName, sizeof(szName)));
    EXPECT_EQ(strTheirs, szName);

    SetEvent(hgo.Get());
    EXPECT_EQ(0u, child.Wait()) << "2 start, 3 events, 4 wait failed, 5 another name";
    // A zero handle shows that the child cleared its slot as it left. The next test covers members
    // that end without leaving.
    EXPECT_EQ(0u, ossync.m_possyncimpl->pod.m_possyncgroupShared->m_au32Handle[1]) << "the child left its slot";
}

TEST_F(SyncProcess, SlotsOfMembersThatEndedWithoutLeavingAreFreedWhenTheGroupIsFull)
{
    for (const char* szHow : {"terminate", "exit"})
    {
        SCOPED_TRACE(szHow);
        const std::string strGroup = Unique(std::string("ended.") + szHow);
        const std::string strTheirs = Unique(std::string("ended.member.") + szHow);
        // Our first member keeps the group's file while the child comes and goes.
        std::vector<std::unique_ptr<COsSync>> aposours;
        // Each COsSync stays alive, and keeps its slot, until this pass of the loop ends.
        aposours.emplace_back(new COsSync);
        ASSERT_EQ(OS_STS_SUCCESS, aposours.back()->EventCreate(Unique("ours.0").c_str(), strGroup.c_str()));
        {
            Child child("join-and-die " + strTheirs + " " + strGroup + " " + szHow);
            ASSERT_TRUE(child.Started());
            // An exit code of 0 means the child joined before it ended in the chosen way. The
            // inner scope then destroys the Child before the block is read.
            ASSERT_EQ(0u, child.Wait()) << "2: the child could not join";
        }
        // The reference stays valid because aposours[0] keeps the group's file mapped.
        const OsSyncGroup& block = *aposours[0]->m_possyncimpl->pod.m_possyncgroupShared;
        EXPECT_EQ(strTheirs, block.m_aszName[1]) << "the ended member still holds its slot";
        EXPECT_NE(0u, block.m_au32Handle[1]);

        // Free slots are taken first: the ended member's stays until the block is full.
        for (int i = 1; i < OS_SYNC_GROUPSLOTS - 1; ++i)
        {
            aposours.emplace_back(new COsSync);
            ASSERT_EQ(OS_STS_SUCCESS,
                      aposours.back()->EventCreate(Unique("ours." + std::to_string(i)).c_str(), strGroup.c_str()));
            EXPECT_NE(1, aposours.back()->m_possyncimpl->pod.m_lSlot);
        }
        EXPECT_EQ(strTheirs, block.m_aszName[1]);

        // The block is full: the member that ended gives up its slot, the living keep theirs.
        COsSync oslast;
        // Every slot is taken, so this join must take back the slot of the member that ended.
        ASSERT_EQ(OS_STS_SUCCESS, oslast.EventCreate(Unique("ours.last").c_str(), strGroup.c_str()));
        EXPECT_EQ(1, oslast.m_possyncimpl->pod.m_lSlot);
        EXPECT_EQ(Unique("ours.last"), block.m_aszName[1]);
        // Each living member's name is still in the slot it recorded, so only slot 1 was taken
        // over.
        for (const auto& posours : aposours)
        {
            const COsSyncImpl::Pod& pod = posours->m_possyncimpl->pod;
            EXPECT_EQ(pod.m_szName, std::string(block.m_aszName[pod.m_lSlot]));
        }
        // Now every member is alive: a ninth is refused as before.
        COsSync osninth;
        EXPECT_EQ(OS_STS_FAILURE, osninth.EventCreate(Unique("ours.ninth").c_str(), strGroup.c_str()));
    }
}
