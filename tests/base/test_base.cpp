// The shared helpers of the common header: the spin lock and guarded object creation.
#include "os_cosbase.h"
#include "os_cosmem.h"   // OS_STS_FILELOCKED, OS_STS_FILEUNLOCKED

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

// A free word is taken by TryLock and set to 1. A second TryLock from the same thread answers
// busy, so the lock keeps no owner or depth. Unlock puts the word back to 0, and a word taken by
// the blocking OsSpinLock is refused by TryLock the same way.
TEST(SpinLock, TryLockTellsFreeFromHeld)
{
    OsSpinWord lWord = 0;
    EXPECT_EQ(OS_STS_SUCCESS, OsSpinTryLock(&lWord));
    EXPECT_EQ(1, lWord);
    EXPECT_EQ(OS_STS_BUSY, OsSpinTryLock(&lWord)) << "not re-entrant";
    OsSpinUnlock(&lWord);
    EXPECT_EQ(0, lWord);
    OsSpinLock(&lWord);
    EXPECT_EQ(OS_STS_BUSY, OsSpinTryLock(&lWord));
    OsSpinUnlock(&lWord);
}

// Four threads each add one to a shared counter 20000 times, copying it, sometimes yielding, then
// storing the copy plus one. If two threads were ever inside at once, one store would overwrite
// the other and an increment would be lost. Only a lock that really excludes gives exactly 4 ×
// 20000 = 80000, with the word back at 0 after the joins.
TEST(SpinLock, ExcludesOtherThreads)
{
    OsSpinWord lWord = 0;
    // A read-modify-write that is not atomic loses updates unless the lock holds.
    volatile long lCounter = 0;
    const int iThreads = 4;
    const int iRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < iThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < iRounds; ++i)
            {
                OsSpinLock(&lWord);
                long l = lCounter;
                // For i = 0, 256, 512 and so on, the thread gives up its time slice between the
                // read and the write. This widens the window in which another thread would slip in
                // if the lock did not hold.
                if ((i & 255) == 0) Sleep(0);
                lCounter = l + 1;
                OsSpinUnlock(&lWord);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Any lost update makes this fall short of 80000.
    EXPECT_EQ(iThreads * iRounds, lCounter);
    EXPECT_EQ(0, lWord);
}

namespace
{
// Its constructor takes one argument, so the test can see that OsMemNew hands its trailing
// arguments on to the constructor.
struct Sample
{
    explicit Sample(int a_i) : m_i(a_i) {}
    int m_i;
};

// Its constructor always throws. This makes OsMemNew meet a failure inside construction, as
// distinct from the allocation failure that Huge causes.
struct Throwing
{
    Throwing() { throw std::bad_alloc(); }
};

// More than the address space of the process can hold.
struct Huge
{
    // The size follows the pointer width: 1 << 46 bytes (64 TiB) on 64-bit builds and 0x7FFFFFF0
    // bytes on 32-bit builds.
    char m_ach[sizeof(void*) == 8 ? (static_cast<size_t>(1) << 46) : static_cast<size_t>(0x7FFFFFF0)];
};
}  // namespace

// OsMemNew forwards 42 to Sample's constructor. OsMemDelete clears the caller's pointer, so the
// second call gets null.
TEST(ObjectCreation, NewPassesArgumentsAndDeleteClearsThePointer)
{
    Sample* psample = OsMemNew<Sample>(OS_HERE, "Sample", 42);
    ASSERT_NE(nullptr, psample);
    EXPECT_EQ(42, psample->m_i);
    OsMemDelete(OS_HERE, psample);
    EXPECT_EQ(nullptr, psample);
    OsMemDelete(OS_HERE, psample);   // deleting null does nothing
}

// Both the throwing constructor and the allocation no process can satisfy must come back as null.
// An exception escaping here would end the test with an error instead.
TEST(ObjectCreation, FailuresGiveNullNeverAnException)
{
    EXPECT_EQ(nullptr, OsMemNew<Throwing>(OS_HERE, "Throwing"));
    EXPECT_EQ(nullptr, OsMemNew<Huge>(OS_HERE, "Huge"));
}

// A status's words depend on the module that returned it where the modules
// disagree; everywhere else the shared meaning applies.
TEST(StatusText, NamesTheStatusAsTheModuleMeansIt)
{
    // A null module asks for the shared meaning only.
    struct Case
    {
        const char* m_szModule;
        int32_t m_lStatus;
        const char* m_szExpected;
    };
    // The same number can read differently per module: 9 names the file lock under "mem" but is
    // unknown under "file". A module with no rows of its own ("nosuchmodule") falls back to the
    // shared text. A number with no shared meaning (-1, 7) gives "unknown status".
    const Case aCases[] = {
        {nullptr, 0, "OS_STS_SUCCESS: success"},
        {"", 3, "OS_STS_BADARGUMENT: bad or null argument, or number out of range"},
        {"xml", 6, "OS_STS_NOMORE: no such node, or no more nodes"},
        {"resource", 6, "OS_STS_NOMORE: no more resource names"},
        {"sync", 13,
         "OS_STS_ABANDONED: a mutex was abandoned by a thread or process that ended holding it, or the watched process "
         "ended"},
        {"thread", 13, "OS_STS_ABANDONED: mutex abandoned or watched process ended"},   // no thread call answers 13
        {"mem", 9, "OS_STS_FILELOCKED: the shared block holds its file's lock"},
        {"file", 9, "unknown status"},            // 9 means something in the memory module only
        {"nosuchmodule", 260, "OS_STS_SHARINGVIOLATION: sharing violation (another process holds it open)"},
        {"cfg", 262, "OS_STS_NOTATTEMPTED: not yet attempted"},
        {nullptr, -1, "unknown status"},
        {nullptr, 7, "unknown status"},
    };
    for (const Case& oscase : aCases)
    {
        // A null module is printed as "(null)", because streaming a null char pointer is not
        // allowed.
        EXPECT_STREQ(oscase.m_szExpected, OsStatusText(oscase.m_szModule, static_cast<EOSSTS>(oscase.m_lStatus)))
            << (oscase.m_szModule ? oscase.m_szModule : "(null)") << " " << oscase.m_lStatus;
    }
}

// Every status a module's calls answer (0 aside) has the module's own row, under
// the status's name and saying what that module means by it; every other
// number gives the shared meaning, so a row for a status the module never
// answers, or a module's answer left to the shared words, both show here.
TEST(StatusText, EachModuleNamesEveryStatusItAnswers)
{
    // m_szName carries the trailing colon, so finding it at position 0 checks that the text starts
    // with exactly that name and not a longer one.
    struct Answer
    {
        const char* m_szModule;
        int32_t m_lStatus;
        const char* m_szName;
        const char* m_szMeaning;   // words the module's row must hold
    };
    const Answer aAnswers[] = {
        {"cfg", OS_STS_FAILURE, "OS_STS_FAILURE:", "profile"},
        {"cfg", OS_STS_NOMEMORY, "OS_STS_NOMEMORY:", "caller's buffer"},
        {"cfg", OS_STS_BADARGUMENT, "OS_STS_BADARGUMENT:", "registry"},
        {"cfg", OS_STS_ACCESSDENIED, "OS_STS_ACCESSDENIED:", "profile"},
        {"cfg", OS_STS_CANNOTCREATE, "OS_STS_CANNOTCREATE:", "report"},
        {"cfg", OS_STS_SHARINGVIOLATION, "OS_STS_SHARINGVIOLATION:", "profile"},
        {"file", OS_STS_FAILURE, "OS_STS_FAILURE:", "system refused"},
        {"file", OS_STS_NOMEMORY, "OS_STS_NOMEMORY:", "caller's buffer"},
        {"file", OS_STS_BADARGUMENT, "OS_STS_BADARGUMENT:", "no open file"},
        {"file", OS_STS_BUSY, "OS_STS_BUSY:", "region"},
        {"file", OS_STS_NOTFOUND, "OS_STS_NOTFOUND:", "search"},
        {"file", OS_STS_ACCESSDENIED, "OS_STS_ACCESSDENIED:", "read-only"},
        {"file", OS_STS_CANNOTCREATE, "OS_STS_CANNOTCREATE:", "new version"},
        {"file", OS_STS_SHARINGVIOLATION, "OS_STS_SHARINGVIOLATION:", "file"},
        {"file", OS_STS_EXISTS, "OS_STS_EXISTS:", "file or folder"},
        {"mem", OS_STS_FAILURE, "OS_STS_FAILURE:", "table"},
        {"mem", OS_STS_BADARGUMENT, "OS_STS_BADARGUMENT:", "record"},
        {"mem", OS_STS_FILELOCKED, "OS_STS_FILELOCKED:", "lock"},
        {"mem", OS_STS_FILEUNLOCKED, "OS_STS_FILEUNLOCKED:", "lock"},
        {"time", OS_STS_FAILURE, "OS_STS_FAILURE:", "timer"},
        {"time", OS_STS_BADARGUMENT, "OS_STS_BADARGUMENT:", "time record"},
        {"thread", OS_STS_FAILURE, "OS_STS_FAILURE:", "child"},
        {"thread", OS_STS_BADARGUMENT, "OS_STS_BADARGUMENT:", "exit-code"},
        {"thread", OS_STS_BUSY, "OS_STS_BUSY:", "child still runs"},
        {"thread", OS_STS_TIMEOUT, "OS_STS_TIMEOUT:", "did not end"},
        {"sync", OS_STS_FAILURE, "OS_STS_FAILURE:", "group"},
        {"sync", OS_STS_NOMEMORY, "OS_STS_NOMEMORY:", "caller's buffer"},
        {"sync", OS_STS_BUSY, "OS_STS_BUSY:", "group's lock"},
        {"sync", OS_STS_TIMEOUT, "OS_STS_TIMEOUT:", "wait"},
        {"sync", OS_STS_ABANDONED, "OS_STS_ABANDONED:", "watched process"},
        {"sync", OS_STS_NOTFOUND, "OS_STS_NOTFOUND:", "event or mutex"},
        {"xml", OS_STS_FAILURE, "OS_STS_FAILURE:", "refused"},
        {"xml", OS_STS_NOMEMORY, "OS_STS_NOMEMORY:", "caller's buffer"},
        {"xml", OS_STS_BUSY, "OS_STS_BUSY:", "walk"},
        {"xml", OS_STS_NOMORE, "OS_STS_NOMORE:", "node"},
        {"resource", OS_STS_FAILURE, "OS_STS_FAILURE:", "module"},
        {"resource", OS_STS_NOMEMORY, "OS_STS_NOMEMORY:", "caller's buffer"},
        {"resource", OS_STS_BADARGUMENT, "OS_STS_BADARGUMENT:", "resource name"},
        {"resource", OS_STS_NOMORE, "OS_STS_NOMORE:", "resource names"},
        {"locale", OS_STS_FAILURE, "OS_STS_FAILURE:", "language"},
        {"locale", OS_STS_BADARGUMENT, "OS_STS_BADARGUMENT:", "language row"},
    };
    // Each row passes three checks: the text starts with the status name, it holds the module's
    // words, and it differs from the shared text. The last check proves the module has a row of
    // its own and is not falling back.
    for (const Answer& osanswer : aAnswers)
    {
        EOSSTS eossts = static_cast<EOSSTS>(osanswer.m_lStatus);
        std::string strText = OsStatusText(osanswer.m_szModule, eossts);
        EXPECT_EQ(0u, strText.find(osanswer.m_szName)) << osanswer.m_szModule << ": " << strText;
        EXPECT_NE(std::string::npos, strText.find(osanswer.m_szMeaning)) << osanswer.m_szModule << ": " << strText;
        EXPECT_STRNE(OsStatusText(nullptr, eossts), strText.c_str()) << osanswer.m_szModule << ": the shared text";
    }

    // The other way round: a number a module does not answer has no row of its own.
    const int32_t alNumbers[] = {OS_STS_FAILURE,      OS_STS_NOMEMORY,    OS_STS_BADARGUMENT,      OS_STS_BUSY,
                                 OS_STS_TIMEOUT,      OS_STS_NOMORE,      OS_STS_FILELOCKED,       OS_STS_FILEUNLOCKED,
                                 OS_STS_ABANDONED,    OS_STS_NOTFOUND,    OS_STS_ACCESSDENIED,     OS_STS_CANNOTCREATE,
                                 OS_STS_SHARINGVIOLATION, OS_STS_EXISTS,  OS_STS_NOTATTEMPTED};
    // This covers every module and every listed nonzero status. "log" and "string" answer nothing
    // in aAnswers, so each of their numbers must give the shared text.
    for (const char* szModule :
         {"cfg", "file", "log", "string", "mem", "time", "thread", "sync", "xml", "resource", "locale"})
    {
        for (int32_t lStatus : alNumbers)
        {
            bool bAnswered = false;
            for (const Answer& osanswer : aAnswers)
            {
                // The scan goes through all of aAnswers, and a single match of module and number
                // marks the pair as answered.
                bAnswered |= lStatus == osanswer.m_lStatus && strcmp(szModule, osanswer.m_szModule) == 0;
            }
            if (bAnswered) continue;
            EOSSTS eossts = static_cast<EOSSTS>(lStatus);
            // Both calls return C strings, so the texts are compared by content, not by address.
            EXPECT_STREQ(OsStatusText(nullptr, eossts), OsStatusText(szModule, eossts)) << szModule << " " << lStatus;
        }
    }
}

// Under seven modules, each named status's text must start with its own name and colon, whether
// the module has its own row or falls back to the shared one.
TEST(StatusText, EveryNamedStatusHasItsOwnName)
{
    const EOSSTS aeossts[] = {OS_STS_SUCCESS,  OS_STS_FAILURE,      OS_STS_NOMEMORY,     OS_STS_BADARGUMENT,
                              OS_STS_BUSY,     OS_STS_TIMEOUT,      OS_STS_NOMORE,       OS_STS_ABANDONED,
                              OS_STS_NOTFOUND, OS_STS_ACCESSDENIED, OS_STS_CANNOTCREATE, OS_STS_SHARINGVIOLATION,
                              OS_STS_EXISTS,   OS_STS_NOTATTEMPTED};
    // These names are paired with aeossts by index. Adding or reordering a status in one array
    // needs the same change in the other.
    const char* aszNames[] = {"OS_STS_SUCCESS:",  "OS_STS_FAILURE:",      "OS_STS_NOMEMORY:",     "OS_STS_BADARGUMENT:",
                              "OS_STS_BUSY:",     "OS_STS_TIMEOUT:",      "OS_STS_NOMORE:",       "OS_STS_ABANDONED:",
                              "OS_STS_NOTFOUND:", "OS_STS_ACCESSDENIED:", "OS_STS_CANNOTCREATE:", "OS_STS_SHARINGVIOLATION:",
                              "OS_STS_EXISTS:",   "OS_STS_NOTATTEMPTED:"};
    for (size_t i = 0; i < sizeof(aeossts) / sizeof(aeossts[0]); ++i)
    {
        for (const char* szModule : {"cfg", "file", "mem", "sync", "thread", "xml", "resource"})
        {
            std::string strText = OsStatusText(szModule, aeossts[i]);
            EXPECT_EQ(0u, strText.find(aszNames[i])) << szModule << ": " << strText;
        }
    }
}
