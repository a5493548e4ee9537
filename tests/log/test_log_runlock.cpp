// The lock every process writing one log file takes around its write: a word
// in shared memory, or the file's mutex where a process could not have the
// shared block. Whatever each process got, two writers of one file must keep
// each other out.
#include "test_log.h"

#include "os_coslog_internal.h"

#include <atomic>
#include <thread>

namespace
{
// Holds a global name with an object of another kind, so that the shared
// block of that name can be neither created nor opened, as for a process
// without the right to create it.
class BlockNameTaken
{
public:
    explicit BlockNameTaken(const std::string& a_strPath)
    {
        wchar_t wszBlock[OS_LOG_RUNLOCKNAMESIZE];
        wchar_t wszMutex[OS_LOG_RUNLOCKNAMESIZE];
        OsLogRunLockNames(a_strPath.c_str(), wszBlock, wszMutex);
        m_hevent = CreateEventW(nullptr, TRUE, FALSE, wszBlock);
    }
    ~BlockNameTaken() { Release(); }
    void Release()
    {
        if (m_hevent) CloseHandle(m_hevent);
        m_hevent = nullptr;
    }
    bool Taken() const { return m_hevent != nullptr; }

private:
    HANDLE m_hevent = nullptr;
};

// Holds a's lock while another thread asks for b's: the other thread must
// get it only after a lets go.
void ExpectExclusion(OsLogRunLock* a_poslogrunlockA, OsLogRunLock* a_poslogrunlockB)
{
    bool bTakenOver = false;
    ASSERT_TRUE(a_poslogrunlockA->Lock(&bTakenOver));
    EXPECT_FALSE(bTakenOver);
    std::atomic<bool> bEntered(false);
    std::atomic<bool> bReleased(false);
    std::atomic<bool> bEnteredAfterRelease(false);
    std::thread other([&] {
        bool bOtherTakenOver = false;
        bool bLocked = a_poslogrunlockB->Lock(&bOtherTakenOver);
        bEnteredAfterRelease = bReleased.load();
        bEntered = true;
        EXPECT_TRUE(bLocked);
        EXPECT_FALSE(bOtherTakenOver);
        if (bLocked) a_poslogrunlockB->Unlock();
    });
    Sleep(300);
    EXPECT_FALSE(bEntered.load()) << "the second writer got the lock while the first held it";
    bReleased = true;
    a_poslogrunlockA->Unlock();
    other.join();
    EXPECT_TRUE(bEntered.load());
    EXPECT_TRUE(bEnteredAfterRelease.load());
}

struct RunLockCase
{
    const char* m_szName;
    bool m_bFirstWithoutBlock;    // the first writer cannot have the block
    bool m_bSecondWithoutBlock;   // nor can the second
    bool m_bWordExpected;         // both share the word (else both lock the mutex)
};
}  // namespace

TEST(LogRunLock, TwoWritersOfOneFileKeepEachOtherOutWhateverLockEachCouldHave)
{
    const RunLockCase aCases[] = {
        {"both share the block", false, false, true},
        {"the first has no block: the block made later agrees on the mutex", true, false, false},
        {"neither has the block", true, true, false},
    };
    for (const RunLockCase& rlcase : aCases)
    {
        SCOPED_TRACE(rlcase.m_szName);
        ostest::TempFolder temp;
        const std::string strPath = temp.Join("run.log");
        // Another form of the same path names the same lock.
        std::string strOtherForm = strPath;
        for (char& ch : strOtherForm)
            ch = ch == '\\' ? '/' : static_cast<char>(toupper(static_cast<unsigned char>(ch)));

        OsLogRunLock oslogrunlockA = {};
        OsLogRunLock oslogrunlockB = {};
        {
            BlockNameTaken taken(strPath);
            ASSERT_TRUE(taken.Taken());
            if (!rlcase.m_bFirstWithoutBlock) taken.Release();
            oslogrunlockA.Open(strPath.c_str());
            if (!rlcase.m_bSecondWithoutBlock) taken.Release();
            oslogrunlockB.Open(strOtherForm.c_str());
        }
        EXPECT_EQ(rlcase.m_bWordExpected, oslogrunlockA.SharesWord());
        EXPECT_EQ(rlcase.m_bWordExpected, oslogrunlockB.SharesWord());
        ExpectExclusion(&oslogrunlockA, &oslogrunlockB);
        ExpectExclusion(&oslogrunlockB, &oslogrunlockA);
        oslogrunlockA.Close();
        oslogrunlockB.Close();
    }
}
