// Events: private and named events, the global name space, opening, and the
// calls an object refuses (bad arguments, wrong type, object in use).
#include "test_sync.h"

#include <cstring>

using namespace synctest;

namespace
{
// Adds nothing of its own; each test gets the services of SyncServices, started with the shared
// folders redirected into a fresh temporary folder.
class SyncEvent : public SyncServices
{
};

// Checks every field a free object holds: state, type and naming undefined, no handle, neither
// group pointer set and an empty name. Used after a close and after refused calls to show that
// nothing was left half set.
void ExpectFree(const COsSyncImpl& a_impl)
{
    EXPECT_EQ(OS_SYNCSTATE_UNDEFINED, a_impl.pod.m_eossyncstate);
    EXPECT_EQ(OS_SYNCTYPE_UNDEFINED, a_impl.pod.m_eossynctype);
    EXPECT_EQ(OS_SYNCNAMING_UNDEFINED, a_impl.pod.m_eossyncnaming);
    EXPECT_EQ(nullptr, a_impl.pod.m_hSync);
    EXPECT_EQ(nullptr, a_impl.pod.m_possyncgroupShared);
    EXPECT_EQ(nullptr, a_impl.pod.m_possyncgroupCopy);
    EXPECT_STREQ("", a_impl.pod.m_szName);
}
}  // namespace

TEST_F(SyncEvent, UnnamedEventIsPrivateAndAutoReset)
{
    COsSync ossync;
    ASSERT_EQ(OS_STS_SUCCESS, ossync.EventCreate(nullptr, nullptr));
    EXPECT_EQ(OS_SYNCTYPE_EVENT, ossync.GetType());
    EXPECT_EQ(OS_SYNCNAMING_UNNAMED, ossync.m_possyncimpl->pod.m_eossyncnaming);
    EXPECT_EQ(OS_SYNCSTATE_CREATE, ossync.m_possyncimpl->pod.m_eossyncstate);

    char szName[MAX_PATH] = "untouched";
    // A fresh event starts unset, so a wait with a zero timeout answers OS_STS_TIMEOUT at once.
    EXPECT_EQ(OS_STS_TIMEOUT, ossync.EventWait(0, szName, sizeof(szName)));
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventSet());
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventWait(0, szName, sizeof(szName)));
    EXPECT_STREQ("", szName);
    EXPECT_EQ(OS_STS_TIMEOUT, ossync.EventWait(0, nullptr, 0)) << "one set wakes one wait";

    // A reset after a set clears the signal before any wait takes it, so the following zero wait
    // times out.
    ossync.EventSet();
    ossync.EventReset();
    EXPECT_EQ(OS_STS_TIMEOUT, ossync.EventWait(0, nullptr, 0));

    // The close returns the object to the free state that ExpectFree describes, and the create
    // after it shows that the object can be used again.
    ossync.EventClose();
    ExpectFree(*ossync.m_possyncimpl);
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventCreate(nullptr, nullptr)) << "a closed object is free again";
}

TEST_F(SyncEvent, NamesLiveInTheGlobalNameSpace)
{
    struct Case
    {
        std::string m_strName;     // as the caller passes it
        std::string m_strKernel;   // as another program finds it
    };
    // Each case pairs the name as passed with the kernel name another program opens. A plain name
    // gets "Global\" in front, and a given prefix is kept. A prefix in other case is still
    // recognised, and the object is reached as "Global\". GetName and the wait still report the
    // name exactly as passed.
    const std::string strPlain = Unique("plain");
    const std::string strGiven = Unique("given");
    const std::string strUpper = Unique("upper");
    const Case acase[] = {
        {strPlain, "Global\\" + strPlain},
        {"Global\\" + strGiven, "Global\\" + strGiven},
        {"gLOBAL\\" + strUpper, "Global\\" + strUpper},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_strName);
        COsSync ossync;
        ASSERT_EQ(OS_STS_SUCCESS, ossync.EventCreate(c.m_strName.c_str(), nullptr));
        EXPECT_EQ(OS_SYNCNAMING_NAMED, ossync.m_possyncimpl->pod.m_eossyncnaming);
        char szName[MAX_PATH] = "";
        EXPECT_EQ(OS_STS_SUCCESS, ossync.GetName(szName, sizeof(szName)));
        EXPECT_EQ(c.m_strName, szName);

        // Setting the event through a raw handle opened by its kernel name, then waking the
        // wrapper's wait, proves that both refer to one object in the global name space.
        Handle hevent(OpenEventA(EVENT_MODIFY_STATE, FALSE, c.m_strKernel.c_str()));
        ASSERT_NE(nullptr, hevent.Get());
        SetEvent(hevent.Get());
        EXPECT_EQ(OS_STS_SUCCESS, ossync.EventWait(0, szName, sizeof(szName))) << "the same object";
        EXPECT_EQ(c.m_strName, szName);
    }
}

TEST_F(SyncEvent, OpenFindsOnlyAnExistingObjectOfItsType)
{
    const std::string strEvent = Unique("open.event");
    const std::string strMutex = Unique("open.mutex");
    COsSync osopener;
    // Opening a name that does not exist answers OS_STS_NOTFOUND and leaves the opener free. The
    // next check shows that no event was created under that name as a side effect.
    EXPECT_EQ(OS_STS_NOTFOUND, osopener.EventOpen(strEvent.c_str()));
    ExpectFree(*osopener.m_possyncimpl);
    EXPECT_EQ(nullptr, OpenEventA(SYNCHRONIZE, FALSE, Kernel(strEvent).c_str())) << "no event left behind";

    COsSync osevent;
    COsSync osmutex;
    ASSERT_EQ(OS_STS_SUCCESS, osevent.EventCreate(strEvent.c_str(), nullptr));
    ASSERT_EQ(OS_STS_SUCCESS, osmutex.MutexCreate(strMutex.c_str(), nullptr));
    // A name held by an object of the other type also answers OS_STS_NOTFOUND, so an open checks
    // the type as well as the name.
    EXPECT_EQ(OS_STS_NOTFOUND, osopener.EventOpen(strMutex.c_str()));
    EXPECT_EQ(OS_STS_NOTFOUND, osopener.MutexOpen(strEvent.c_str()));

    // After both refusals the same opener still succeeds. Its state is OPEN rather than CREATE,
    // and a set made through it wakes the creator's wait.
    ASSERT_EQ(OS_STS_SUCCESS, osopener.EventOpen(strEvent.c_str()));
    EXPECT_EQ(OS_SYNCSTATE_OPEN, osopener.m_possyncimpl->pod.m_eossyncstate);
    EXPECT_EQ(OS_SYNCNAMING_NAMED, osopener.m_possyncimpl->pod.m_eossyncnaming);
    EXPECT_EQ(OS_STS_SUCCESS, osopener.EventSet());
    EXPECT_EQ(OS_STS_SUCCESS, osevent.EventWait(0, nullptr, 0)) << "the creator's event was set";
}

TEST_F(SyncEvent, RefusedCallsLeaveAFreeObjectFree)
{
    // Unique("x") is padded with 'n' to 252 characters. With the seven characters of "Global\" the
    // kernel name is 259 characters, the longest accepted. strTooLong adds one more and is
    // refused.
    const std::string strFits = Unique("x") + std::string(252 - Unique("x").size(), 'n');   // 259 with the prefix
    const std::string strTooLong = strFits + "n";
    const std::string strName = Unique("refused");
    struct Case
    {
        EOSSYNCTYPE m_eossynctype;
        const char* m_szName;
        const char* m_szGroup;
    };
    // Every case must answer OS_STS_FAILURE, leave the object free and create no event. The cases
    // are a group given without a name, a mutex without a name, a name one character too long, and
    // group names that are "..", relative, nested, hold a drive or hold a wildcard.
    const Case acase[] = {
        {OS_SYNCTYPE_EVENT, nullptr, "group"},           // a group needs a name
        {OS_SYNCTYPE_EVENT, "", "group"},
        {OS_SYNCTYPE_MUTEX, nullptr, nullptr},          // a mutex needs a name
        {OS_SYNCTYPE_MUTEX, "", nullptr},
        {OS_SYNCTYPE_EVENT, strTooLong.c_str(), nullptr},   // a cut name would be another object
        {OS_SYNCTYPE_EVENT, strName.c_str(), ".."},      // a group is one plain file name
        {OS_SYNCTYPE_EVENT, strName.c_str(), "..\\..\\outside"},
        {OS_SYNCTYPE_EVENT, strName.c_str(), "sub\\group"},
        {OS_SYNCTYPE_EVENT, strName.c_str(), "sub/group"},
        {OS_SYNCTYPE_MUTEX, strName.c_str(), "C:group"},
        {OS_SYNCTYPE_MUTEX, strName.c_str(), "gr*up"},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(std::string(c.m_szName ? c.m_szName : "null") + " / " + (c.m_szGroup ? c.m_szGroup : "null"));
        COsSync ossync;
        EOSSTS eossts = c.m_eossynctype == OS_SYNCTYPE_EVENT ? ossync.EventCreate(c.m_szName, c.m_szGroup)
                                                             : ossync.MutexCreate(c.m_szName, c.m_szGroup);
        EXPECT_EQ(OS_STS_FAILURE, eossts);
        ExpectFree(*ossync.m_possyncimpl);
        // Only strName is probed here; the cases that use other names rely on ExpectFree to show
        // that nothing was kept.
        EXPECT_EQ(nullptr, OpenEventA(SYNCHRONIZE, FALSE, Kernel(strName).c_str()));
    }
    // Both open calls refuse the same missing, empty and too-long names that the create calls
    // refused above.
    for (const char* szName : {static_cast<const char*>(nullptr), "", strTooLong.c_str()})
    {
        COsSync ossync;
        EXPECT_EQ(OS_STS_FAILURE, ossync.EventOpen(szName));
        EXPECT_EQ(OS_STS_FAILURE, ossync.MutexOpen(szName));
        ExpectFree(*ossync.m_possyncimpl);
    }
    // Nothing was created next to the common folder or above it.
    EXPECT_FALSE(ostest::PathExists(m_temp.Join("outside")));
    EXPECT_FALSE(ostest::PathExists(m_temp.Join("common\\sub")));

    // This runs last, so the refusal of strTooLong above is shown to depend on its length alone.
    COsSync ossync;
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventCreate(strFits.c_str(), nullptr)) << "the longest name that fits";
}

TEST_F(SyncEvent, AnObjectInUseRefusesAnotherCreationAndKeepsWorking)
{
    const std::string strFirst = Unique("inuse.first");
    const std::string strSecond = Unique("inuse.second");
    COsSync ossync;
    ASSERT_EQ(OS_STS_SUCCESS, ossync.EventCreate(strFirst.c_str(), nullptr));
    // The reference stays valid while ossync lives, so each check below reads the state left after
    // the refused calls.
    const COsSyncImpl::Pod& pod = ossync.m_possyncimpl->pod;
    const HANDLE hBefore = pod.m_hSync;

    // Any create or open on an object that already holds an event fails. The checks below show
    // that state, type, naming, name and handle are unchanged, and that the second name was never
    // created.
    EXPECT_EQ(OS_STS_FAILURE, ossync.EventCreate(strSecond.c_str(), nullptr));
    EXPECT_EQ(OS_STS_FAILURE, ossync.EventOpen(strFirst.c_str()));
    EXPECT_EQ(OS_STS_FAILURE, ossync.MutexCreate(strSecond.c_str(), nullptr));
    EXPECT_EQ(OS_SYNCSTATE_CREATE, pod.m_eossyncstate);
    EXPECT_EQ(OS_SYNCTYPE_EVENT, pod.m_eossynctype);
    EXPECT_EQ(OS_SYNCNAMING_NAMED, pod.m_eossyncnaming);
    EXPECT_EQ(strFirst, pod.m_szName);
    EXPECT_EQ(hBefore, pod.m_hSync);
    EXPECT_EQ(nullptr, OpenEventA(SYNCHRONIZE, FALSE, Kernel(strSecond).c_str()));

    // The first event still sets and waits normally after the refusals.
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventSet());
    EXPECT_EQ(OS_STS_SUCCESS, ossync.EventWait(0, nullptr, 0));
}

TEST_F(SyncEvent, CallsForTheOtherTypeAreRefused)
{
    const std::string strMutex = Unique("type.mutex");
    const std::string strEvent = Unique("type.event");
    COsSync osmutex;
    COsSync osevent;
    COsSync osfree;
    ASSERT_EQ(OS_STS_SUCCESS, osmutex.MutexCreate(strMutex.c_str(), nullptr));
    ASSERT_EQ(OS_STS_SUCCESS, osevent.EventCreate(strEvent.c_str(), nullptr));

    // Event calls on a mutex, mutex calls on an event and any call on a free object all fail. The
    // refused watch stores no process handle.
    EXPECT_EQ(OS_STS_FAILURE, osmutex.EventSet());
    EXPECT_EQ(OS_STS_FAILURE, osmutex.EventWait(0, nullptr, 0));
    EXPECT_EQ(OS_STS_FAILURE, osmutex.EventWatchProcess(static_cast<int32_t>(GetCurrentProcessId()), nullptr));
    EXPECT_EQ(OS_STS_FAILURE, osevent.MutexWait(0, nullptr, 0));
    EXPECT_EQ(OS_STS_FAILURE, osevent.MutexWatchProcess(static_cast<int32_t>(GetCurrentProcessId()), nullptr));
    EXPECT_EQ(OS_STS_FAILURE, osfree.EventSet());
    EXPECT_EQ(OS_STS_FAILURE, osfree.MutexWait(0, nullptr, 0));
    EXPECT_EQ(nullptr, osmutex.m_possyncimpl->pod.m_hProcess);

    // A close for the other type closes nothing.
    osmutex.EventClose();
    // Each of these closes is for the other type, so both handles are still present afterwards.
    osevent.MutexClose();
    EXPECT_NE(nullptr, osmutex.m_possyncimpl->pod.m_hSync);
    EXPECT_NE(nullptr, osevent.m_possyncimpl->pod.m_hSync);
    // The mutex still works after the wrong close: it is taken, released by its own name, and only
    // MutexClose clears its handle.
    EXPECT_EQ(OS_STS_SUCCESS, osmutex.MutexWait(0, nullptr, 0));
    osmutex.MutexRelease(strMutex.c_str());
    osmutex.MutexClose();
    EXPECT_EQ(nullptr, osmutex.m_possyncimpl->pod.m_hSync);

    // A size of zero leaves no room even for the terminator, and the wait answers OS_STS_FAILURE,
    // unlike the OS_STS_NOMEMORY of a buffer that is merely too short.
    char szName[8];
    EXPECT_EQ(OS_STS_FAILURE, osevent.EventWait(0, szName, 0)) << "a buffer without room";
}

// A name or group cut to fit names another object: 2, with the cut text
// terminated and nothing written past the buffer; one byte more answers 0.
TEST_F(SyncEvent, NameAndGroupAreCopiedBounded)
{
    const std::string strName = Unique("bounded");
    const std::string strGroup = "bounded.group";
    COsSync ossync;
    ASSERT_EQ(OS_STS_SUCCESS, ossync.EventCreate(strName.c_str(), strGroup.c_str()));
    // These lengths exclude the terminator. A buffer of lName bytes is one short because the last
    // byte must hold the terminator.
    const int32_t lName = static_cast<int32_t>(strName.size());
    const int32_t lGroup = static_cast<int32_t>(strGroup.size());
    struct Case
    {
        const char* m_szWhat;
        EOSSTS (COsSync::*m_pfnGet)(char*, int32_t);
        const std::string& m_strWhole;
        int32_t m_lSize;
        EOSSTS m_sts;
    };
    // With 8 bytes the copy keeps the first 7 characters plus a terminator and answers
    // OS_STS_NOMEMORY. With lName + 1 bytes the whole text fits and the answer is OS_STS_SUCCESS.
    const Case acase[] = {
        {"name in 8 bytes", &COsSync::GetName, strName, 8, OS_STS_NOMEMORY},
        {"name one byte short", &COsSync::GetName, strName, lName, OS_STS_NOMEMORY},
        {"name with just room", &COsSync::GetName, strName, lName + 1, OS_STS_SUCCESS},
        {"group in 8 bytes", &COsSync::GetGroup, strGroup, 8, OS_STS_NOMEMORY},
        {"group one byte short", &COsSync::GetGroup, strGroup, lGroup, OS_STS_NOMEMORY},
        {"group with just room", &COsSync::GetGroup, strGroup, lGroup + 1, OS_STS_SUCCESS},
    };
    for (const Case& c : acase)
    {
        SCOPED_TRACE(c.m_szWhat);
        char achBuffer[MAX_PATH];
        // Filling with 'x' lets the last check see whether the byte at index m_lSize, just past
        // the given size, was written.
        memset(achBuffer, 'x', sizeof(achBuffer));
        EXPECT_EQ(c.m_sts, (ossync.*c.m_pfnGet)(achBuffer, c.m_lSize));
        // In every case the expected text is the first m_lSize - 1 characters, which covers both a
        // whole copy and a cut one.
        EXPECT_EQ(c.m_strWhole.substr(0, c.m_lSize - 1), std::string(achBuffer));
        EXPECT_EQ('x', achBuffer[c.m_lSize]) << "nothing past the buffer";
    }
    char szBuffer[8] = "";
    // A null buffer or a size of zero answers OS_STS_FAILURE, not OS_STS_NOMEMORY.
    EXPECT_EQ(OS_STS_FAILURE, ossync.GetName(nullptr, 8));
    EXPECT_EQ(OS_STS_FAILURE, ossync.GetGroup(szBuffer, 0));

    // The wait's name buffer is bounded the same way.
    ossync.EventSet();
    // A four-byte buffer receives the first three characters of the name and a terminator, and the
    // wait answers OS_STS_NOMEMORY.
    char szSmall[4] = "";
    EXPECT_EQ(OS_STS_NOMEMORY, ossync.EventWait(0, szSmall, sizeof(szSmall)));
    EXPECT_EQ(strName.substr(0, 3), szSmall);
}
