// Mutexes: owned by the thread that made them, abandoned by a process that
// ends holding one, and released by name among the members of a group.
#include "test_sync.h"

#include <thread>

using namespace synctest;

namespace
{
// Adds nothing of its own; each test gets the redirected, started services of SyncServices.
class SyncMutex : public SyncServices
{
};
}  // namespace

TEST_F(SyncMutex, OnlyTheCreatingThreadMayWaitReleaseOrWatch)
{
    const std::string strName = Unique("thread");
    COsSync ossync;
    ASSERT_EQ(OS_STS_SUCCESS, ossync.MutexCreate(strName.c_str(), nullptr));
    // Once the creating thread takes the mutex, MutexFreeForOthers reports that another thread
    // cannot get it.
    ASSERT_EQ(OS_STS_SUCCESS, ossync.MutexWait(0, nullptr, 0));
    EXPECT_FALSE(MutexFreeForOthers(strName));

    EOSSTS eosstsWait = OS_STS_SUCCESS;
    EOSSTS eosstsWatch = OS_STS_SUCCESS;
    // From a second thread the wait and the watch fail and the release lets nothing go. The mutex
    // stays held and no process handle is stored.
    std::thread thread([&] {
        eosstsWait = ossync.MutexWait(0, nullptr, 0);
        eosstsWatch = ossync.MutexWatchProcess(static_cast<int32_t>(GetCurrentProcessId()), nullptr);
        ossync.MutexRelease(strName.c_str());
    });
    thread.join();
    EXPECT_EQ(OS_STS_FAILURE, eosstsWait);
    EXPECT_EQ(OS_STS_FAILURE, eosstsWatch);
    EXPECT_EQ(nullptr, ossync.m_possyncimpl->pod.m_hProcess);
    EXPECT_FALSE(MutexFreeForOthers(strName)) << "another thread's release let nothing go";

    // The creating thread's release by name frees the mutex for others.
    ossync.MutexRelease(strName.c_str());
    EXPECT_TRUE(MutexFreeForOthers(strName));
}

TEST_F(SyncMutex, AProcessEndingWithTheMutexAbandonsIt)
{
    const std::string strName = Unique("abandoned");
    COsSync ossync;
    ASSERT_EQ(OS_STS_SUCCESS, ossync.MutexCreate(strName.c_str(), nullptr));
    // The child creates the same name, takes the mutex and calls ExitProcess while owning it. Exit
    // code 0 means that it held the mutex when it ended.
    Child child("hold-mutex " + strName);
    ASSERT_TRUE(child.Started());
    ASSERT_EQ(0u, child.Wait());

    char szName[MAX_PATH] = "";
    // The wait answers OS_STS_ABANDONED with the mutex's name and leaves this thread as owner, so
    // a release is still needed to free it.
    EXPECT_EQ(OS_STS_ABANDONED, ossync.MutexWait(s_dwLongMs, szName, sizeof(szName)));
    EXPECT_EQ(strName, szName);
    EXPECT_FALSE(MutexFreeForOthers(strName)) << "the wait took it over";
    ossync.MutexRelease(strName.c_str());
    EXPECT_TRUE(MutexFreeForOthers(strName));
}

TEST_F(SyncMutex, AGroupWaitTakesAFreeMemberWhichIsReleasedByName)
{
    const std::string strGroup = Unique("mutexgroup");
    const std::string strBusy = Unique("busy");
    const std::string strFree = Unique("free");
    COsSync osbusy;
    COsSync osfree;
    ASSERT_EQ(OS_STS_SUCCESS, osbusy.MutexCreate(strBusy.c_str(), strGroup.c_str()));
    ASSERT_EQ(OS_STS_SUCCESS, osfree.MutexCreate(strFree.c_str(), strGroup.c_str()));

    // Another thread holds the first member until the test is done with it.
    Handle hheld(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle hdone(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // The holder takes the busy member's mutex through its kernel name and keeps it until hdone is
    // set, so the group wait below can only get the other member.
    std::thread holder([&] {
        Handle hmutex(OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, Kernel(strBusy).c_str()));
        WaitForSingleObject(hmutex.Get(), s_dwLongMs);
        SetEvent(hheld.Get());
        WaitForSingleObject(hdone.Get(), s_dwLongMs);
        ReleaseMutex(hmutex.Get());
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hheld.Get(), s_dwLongMs));

    char szName[MAX_PATH] = "";
    // A wait through osbusy covers the whole group and reports strFree, the member it could take.
    EXPECT_EQ(OS_STS_SUCCESS, osbusy.MutexWait(s_dwLongMs, szName, sizeof(szName)));
    EXPECT_EQ(strFree, szName);
    EXPECT_FALSE(MutexFreeForOthers(strFree));

    // A release names the member to let go, and a name that belongs to no member of the group
    // releases nothing.
    osbusy.MutexRelease(Unique("not.a.member").c_str());
    EXPECT_FALSE(MutexFreeForOthers(strFree)) << "an unknown name releases nothing";
    osbusy.MutexRelease(strFree.c_str());
    EXPECT_TRUE(MutexFreeForOthers(strFree));

    // Setting hdone lets the holder release its mutex. The join comes before the Handles close at
    // scope end, while the thread still uses them.
    SetEvent(hdone.Get());
    holder.join();
}
