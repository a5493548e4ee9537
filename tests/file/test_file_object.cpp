// COsFile: opening, reading and writing, positions, times, locks and formatted writes.
#include "os_cosfile.h"
#include "os_cosmem.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Another process that holds a file until the test releases it.
class Holder
{
public:
    // Starts file_child.exe with a mode and the file, then blocks until the child sets the ready
    // event or exits, for at most 60 seconds. m_bHolding is true only when the ready event came
    // first.
    Holder(const char* a_szMode, const std::string& a_strFile)
    {
        // The process id plus a per-process counter gives each Holder distinct event names, both
        // within one run and across test processes running side by side.
        std::string strId = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++s_iCount);
        std::string strReady = "ostest_ready_" + strId;
        std::string strRelease = "ostest_release_" + strId;
        // Both events are manual-reset and start unsignaled. Once set, each stays set, so it is
        // seen no matter when the other side waits on it.
        m_hready = CreateEventA(nullptr, TRUE, FALSE, strReady.c_str());
        m_hrelease = CreateEventA(nullptr, TRUE, FALSE, strRelease.c_str());
        std::string strCommand = "\"" + ostest::SiblingProgram("file_child.exe") + "\" " + a_szMode + " \"" +
                                 a_strFile + "\" " + strReady + " " + strRelease;
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        // CreateProcessA may modify its command-line buffer, so it gets a writable,
        // null-terminated copy instead of strCommand's storage.
        std::vector<char> achCommand(strCommand.begin(), strCommand.end());
        achCommand.push_back(0);
        if (CreateProcessA(nullptr, achCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
        {
            HANDLE ah[2] = {m_hready, m_pi.hProcess};
            // WAIT_OBJECT_0 means the first handle, the ready event, was signaled. An exiting
            // child (WAIT_OBJECT_0 + 1) or a timeout leaves m_bHolding false.
            m_bHolding = WaitForMultipleObjects(2, ah, FALSE, 60000) == WAIT_OBJECT_0;
        }
    }
    // Signals release first so the child can let go of the file, then waits up to 60 seconds for
    // it to exit. m_pi.hProcess stays null when CreateProcessA failed, which skips that wait.
    ~Holder()
    {
        SetEvent(m_hrelease);
        if (m_pi.hProcess)
        {
            WaitForSingleObject(m_pi.hProcess, 60000);
            CloseHandle(m_pi.hProcess);
            CloseHandle(m_pi.hThread);
        }
        CloseHandle(m_hready);
        CloseHandle(m_hrelease);
    }
    bool m_bHolding = false;

private:
    static int s_iCount;
    HANDLE m_hready;
    HANDLE m_hrelease;
    PROCESS_INFORMATION m_pi = {};
};
int Holder::s_iCount = 0;

// Reads the whole file through the object's own API. It moves the position to the start, so the
// caller's position is not kept, and it trims the string to the bytes actually read.
std::string Contents(COsFile& a_file)
{
    uint32_t u32Size = 0;
    a_file.GetSize(&u32Size);
    std::string str(u32Size, '\0');
    a_file.SetPosition(OS_FILEPOINTER_BEGIN, 0);
    uint32_t u32Read = 0;
    a_file.Read(&str[0], u32Size, &u32Read);
    str.resize(u32Read);
    return str;
}
}  // namespace

// Checks which status each failed Open maps to. Before any open, GetName fails. A missing file and
// a missing parent folder both give OS_STS_NOTFOUND and clear the last error. A folder gives
// OS_STS_ACCESSDENIED.
TEST(FileObject, OpenStatusesAndArguments)
{
    ostest::TempFolder temp;
    COsFile file;
    char szName[OS_PATH_SIZE];
    EXPECT_EQ(OS_STS_FAILURE, file.GetName(szName, sizeof(szName))) << "no file yet";
    EXPECT_EQ(OS_STS_NOTFOUND, file.Open(temp.Join("missing.txt").c_str(), OS_FILEOPEN_OPENEXISTING,
                                         OS_FILEACCESS_READ, OS_FILESHARE_READ));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(0u, GetLastError());
    EXPECT_EQ(OS_STS_NOTFOUND, file.Open(temp.Join("no\\dir\\x.txt").c_str(), OS_FILEOPEN_CREATEALWAYS,
                                         OS_FILEACCESS_WRITE, OS_FILESHARE_NONE));
    // Mode, access and share of 1 are accepted, so each following line changes one argument and
    // its status comes from that argument alone: mode 5, access 0 and share 5 are rejected.
    EXPECT_EQ(OS_STS_BADARGUMENT, file.Open(nullptr, 1, 1, 1));
    EXPECT_EQ(OS_STS_BADARGUMENT, file.Open("x", 5, 1, 1));
    EXPECT_EQ(OS_STS_BADARGUMENT, file.Open("x", 1, 0, 1));
    EXPECT_EQ(OS_STS_BADARGUMENT, file.Open("x", 1, 1, 5));
    EXPECT_EQ(OS_STS_ACCESSDENIED, file.Open(temp.Path().c_str(), OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_WRITE,
                                             OS_FILESHARE_READWRITE))
        << "a folder cannot be opened as a file";

    std::string strPath = temp.Join("a.txt");
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(strPath.c_str(), OS_FILEOPEN_CREATEALWAYS, OS_FILEACCESS_READWRITE,
                                        OS_FILESHARE_READ));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(OS_STS_SUCCESS, file.GetName(szName, sizeof(szName)));
    // GetName returns the path exactly as it was passed to Open.
    EXPECT_EQ(strPath, szName);
}

// The 11 bytes of "hello world" are written, then OS_FILEPOINTER_END with -5 gives position 11 - 5
// = 6. SetEnd cuts the file there, leaving "hello ". After Close, calls return OS_STS_BADARGUMENT
// just as they do before any open.
TEST(FileObject, ReadWriteSizePositionAndEnd)
{
    ostest::TempFolder temp;
    COsFile file;
    uint32_t u32 = 0;
    // With no file open, Write returns OS_STS_BADARGUMENT, whereas GetName, GetTimes and
    // LockRegion return OS_STS_FAILURE.
    EXPECT_EQ(OS_STS_BADARGUMENT, file.Write("x", 1, nullptr)) << "not open";
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(temp.Join("b.bin").c_str(), OS_FILEOPEN_CREATEALWAYS,
                                        OS_FILEACCESS_READWRITE, OS_FILESHARE_NONE));
    EXPECT_EQ(OS_STS_SUCCESS, file.Write("hello world", 11, &u32));
    EXPECT_EQ(11u, u32);
    EXPECT_EQ(OS_STS_SUCCESS, file.GetSize(&u32));
    EXPECT_EQ(11u, u32);
    EXPECT_EQ(OS_STS_SUCCESS, file.SetPosition(OS_FILEPOINTER_END, -5));
    EXPECT_EQ(OS_STS_SUCCESS, file.GetPosition(&u32));
    EXPECT_EQ(6u, u32);
    EXPECT_EQ(OS_STS_SUCCESS, file.SetEnd());
    EXPECT_EQ("hello ", Contents(file));
    EXPECT_EQ(OS_STS_SUCCESS, file.Flush());
    // Origins 0 and 4 are both rejected.
    EXPECT_EQ(OS_STS_BADARGUMENT, file.SetPosition(0, 0));
    EXPECT_EQ(OS_STS_BADARGUMENT, file.SetPosition(4, 0));
    EXPECT_EQ(OS_STS_BADARGUMENT, file.Read(nullptr, 1, nullptr));
    EXPECT_EQ(OS_STS_BADARGUMENT, file.GetSize(nullptr));
    EXPECT_EQ(OS_STS_SUCCESS, file.Close());
    EXPECT_EQ(OS_STS_BADARGUMENT, file.GetSize(&u32));
}

// A file opened with OS_FILEOPEN_CREATETEMPORARY exists while open and is gone once Close returns.
TEST(FileObject, TemporaryFileGoesAwayOnClose)
{
    ostest::TempFolder temp;
    std::string strPath = temp.Join("t.tmp");
    COsFile file;
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(strPath.c_str(), OS_FILEOPEN_CREATETEMPORARY, OS_FILEACCESS_READWRITE,
                                        OS_FILESHARE_READWRITE));
    EXPECT_TRUE(ostest::PathExists(strPath));
    file.Close();
    EXPECT_FALSE(ostest::PathExists(strPath));
}

// Both opens share nothing, so a second object could open "first" only if the second Open on file
// released its earlier handle.
TEST(FileObject, SecondOpenGivesUpTheFirstFile)
{
    ostest::TempFolder temp;
    COsFile file;
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(temp.Join("first").c_str(), 1, 3, OS_FILESHARE_NONE));
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(temp.Join("second").c_str(), 1, 3, OS_FILESHARE_NONE));
    COsFile other;
    EXPECT_EQ(OS_STS_SUCCESS, other.Open(temp.Join("first").c_str(), OS_FILEOPEN_OPENEXISTING, 3, OS_FILESHARE_NONE))
        << "the first handle was closed";
}

// SetTimes with a null access record changes only the write time. Fields left out of the record
// are zero. 29 February 2020 is a real leap day, so the date survives the round trip.
TEST(FileObject, Times)
{
    ostest::TempFolder temp;
    COsFile file;
    OsTimeRecord access = {};
    EXPECT_EQ(OS_STS_FAILURE, file.GetTimes(&access, nullptr)) << "no file, no times";
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(temp.Join("c").c_str(), 1, 3, OS_FILESHARE_NONE));
    OsTimeRecord write = {};
    write.m_u16Year = 2020;
    write.m_u16Month = 2;
    write.m_u16Day = 29;
    write.m_u16Hour = 13;
    EXPECT_EQ(OS_STS_SUCCESS, file.SetTimes(nullptr, &write));
    OsTimeRecord back = {};
    EXPECT_EQ(OS_STS_SUCCESS, file.GetTimes(&access, &back));
    EXPECT_EQ(2020, back.m_u16Year);
    EXPECT_EQ(29, back.m_u16Day);
    // Getting hour 13 back shows that SetTimes and GetTimes use the same time basis, so no zone
    // shift enters the round trip.
    EXPECT_EQ(13, back.m_u16Hour);
    EXPECT_NE(2020, access.m_u16Year) << "the access time was kept";
}

TEST(FileObject, RegionLocksWithinAnObject)
{
    ostest::TempFolder temp;
    COsFile file;
    EXPECT_EQ(OS_STS_FAILURE, file.LockRegion(0, 10, 0)) << "not open";
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(temp.Join("lock").c_str(), 1, 3, OS_FILESHARE_READWRITE));
    file.Write("0123456789abcdef", 16, nullptr);
    // A range of length 0 is refused.
    EXPECT_EQ(OS_STS_FAILURE, file.LockRegion(0, 0, 0));
    EXPECT_EQ(OS_STS_SUCCESS, file.LockRegion(0, 10, 0));
    // Locking a range the object already holds succeeds again rather than conflicting with itself.
    EXPECT_EQ(OS_STS_SUCCESS, file.LockRegion(0, 10, 0)) << "held already";
    EXPECT_EQ(OS_STS_SUCCESS, file.TestRegion(0, 10));

    // Another handle of this process is excluded; the test did not give the lock away.
    COsFile other;
    ASSERT_EQ(OS_STS_SUCCESS, other.Open(temp.Join("lock").c_str(), OS_FILEOPEN_OPENEXISTING, 3, OS_FILESHARE_READWRITE));
    // Bytes 0 to 9 are held by file, so other sees them as busy. TestRegion on bytes 10 to 13
    // succeeds and leaves them unlocked, which the following LockRegion shows.
    EXPECT_EQ(OS_STS_BUSY, other.TestRegion(0, 10));
    EXPECT_EQ(OS_STS_SUCCESS, other.TestRegion(10, 4));
    EXPECT_EQ(OS_STS_SUCCESS, other.LockRegion(10, 4, 0)) << "a tested range was released again";

    EXPECT_EQ(OS_STS_SUCCESS, file.UnlockRegion(0, 10));
    // Unlocking a range the object never locked returns success.
    EXPECT_EQ(OS_STS_SUCCESS, file.UnlockRegion(3, 3)) << "a range not held is ignored";
    EXPECT_EQ(OS_STS_SUCCESS, other.LockRegion(0, 10, 0));
}

// Closing the handle gives its ranges up in the system; the object must not
// go on answering for them from its table after it opens the file again.
TEST(FileObject, CloseGivesUpTheObjectsLocks)
{
    ostest::TempFolder temp;
    std::string strPath = temp.Join("lock");
    COsFile file;
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(strPath.c_str(), 1, 3, OS_FILESHARE_READWRITE));
    file.Write("0123456789abcdef", 16, nullptr);
    ASSERT_EQ(OS_STS_SUCCESS, file.LockRegion(0, 10, 0));
    EXPECT_EQ(OS_STS_SUCCESS, file.Close());

    COsFile other;
    ASSERT_EQ(OS_STS_SUCCESS, other.Open(strPath.c_str(), OS_FILEOPEN_OPENEXISTING, 3, OS_FILESHARE_READWRITE));
    ASSERT_EQ(OS_STS_SUCCESS, other.LockRegion(0, 10, 0)) << "the closed handle held nothing any more";
    // Reopening on the same object must start with no ranges of its own, so both LockRegion and
    // TestRegion now report the range that other holds as busy.
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(strPath.c_str(), OS_FILEOPEN_OPENEXISTING, 3, OS_FILESHARE_READWRITE));
    EXPECT_EQ(OS_STS_BUSY, file.LockRegion(0, 10, 0)) << "the other handle holds the range now";
    EXPECT_EQ(OS_STS_BUSY, file.TestRegion(0, 10));
}

// Each locked range takes one of OS_FILE_LOCKSLOTS slots. Once all of them hold bytes 0, 1, 2 and
// so on, a further lock fails with OS_STS_FAILURE rather than OS_STS_BUSY. Unlocking byte 5 frees
// a slot for offset 100 inside the 200-byte file.
TEST(FileObject, LockSlotsRunOut)
{
    ostest::TempFolder temp;
    COsFile file;
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(temp.Join("slots").c_str(), 1, 3, OS_FILESHARE_READWRITE));
    std::string strData(200, 'x');
    file.Write(strData.data(), 200, nullptr);
    for (uint32_t u = 0; u < OS_FILE_LOCKSLOTS; ++u) ASSERT_EQ(OS_STS_SUCCESS, file.LockRegion(u, 1, 0)) << u;
    EXPECT_EQ(OS_STS_FAILURE, file.LockRegion(100, 1, 0));
    file.UnlockRegion(5, 1);
    EXPECT_EQ(OS_STS_SUCCESS, file.LockRegion(100, 1, 0));
}

TEST(FileObject, OtherProcessesLocksAndExclusiveOpens)
{
    ostest::TempFolder temp;
    std::string strPath = temp.Join("shared.bin");
    {
        COsFile seed;
        seed.Open(strPath.c_str(), 1, 3, OS_FILESHARE_READWRITE);
        seed.Write("0123456789abcdef", 16, nullptr);
    }
    {
        // The lock child's range covers byte 5 and ends before byte 10, since LockRegion(10, 6, 0)
        // still succeeds.
        Holder holder("lock", strPath);
        ASSERT_TRUE(holder.m_bHolding);
        COsFile file;
        ASSERT_EQ(OS_STS_SUCCESS, file.Open(strPath.c_str(), OS_FILEOPEN_OPENEXISTING, 3, OS_FILESHARE_READWRITE));
        ULONGLONG ullStart = GetTickCount64();
        EXPECT_EQ(OS_STS_BUSY, file.LockRegion(0, 10, 300));
        // Asking for 150 of the 300 ms shows that the call retried for its wait instead of
        // returning at once.
        EXPECT_GE(GetTickCount64() - ullStart, 150u) << "it retried for the wait";
        EXPECT_EQ(OS_STS_BUSY, file.TestRegion(5, 1));
        EXPECT_EQ(OS_STS_SUCCESS, file.LockRegion(10, 6, 0));
    }
    {
        // Each Holder is destroyed at the end of its block, so the exclusive child starts only
        // after the lock child has let go.
        Holder holder("exclusive", strPath);
        ASSERT_TRUE(holder.m_bHolding);
        COsFile file;
        // While the exclusive child holds the file, an open returns OS_STS_SHARINGVIOLATION,
        // separate from OS_STS_BUSY and OS_STS_ACCESSDENIED.
        EXPECT_EQ(OS_STS_SHARINGVIOLATION, file.Open(strPath.c_str(), OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_READ,
                                                     OS_FILESHARE_NONE));
    }
}

// Every open that lets others in also lets a whole-file writer in: the
// writer's rename asks for delete access to the file it replaces, and an open
// made while the rename holds it must not fail. An exclusive open stays so.
TEST(FileObject, SharedOpensLetAWholeFileWriterIn)
{
    ostest::TempFolder temp;
    std::string strPath = temp.Join("rewritten.bin");
    ostest::WriteFile(strPath, "0123456789");
    struct Case
    {
        int32_t m_eosfileshare;
        EOSSTS m_stsExpected;
    };
    const Case acase[] = {{OS_FILESHARE_NONE, OS_STS_SHARINGVIOLATION},
                          {OS_FILESHARE_READ, OS_STS_SUCCESS},
                          {OS_FILESHARE_WRITE, OS_STS_SUCCESS},
                          {OS_FILESHARE_READWRITE, OS_STS_SUCCESS}};
    // Each share mode is tried in both orders: with the renamer's handle opened before Open, and
    // with Open before the renamer. Only OS_FILESHARE_NONE refuses, in both orders. So when the
    // caller asks for read or write sharing, Open must also allow delete sharing.
    for (const Case& c : acase)
    {
        // A renamer's handle: delete access, everything shared.
        HANDLE hrenamer = CreateFileA(strPath.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, hrenamer);
        COsFile file;
        EXPECT_EQ(c.m_stsExpected, file.Open(strPath.c_str(), OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_READ, c.m_eosfileshare))
            << "share " << c.m_eosfileshare << ", the renamer first";
        CloseHandle(hrenamer);

        // Closing first ensures the second half starts from a state where the object opens the
        // file before the renamer.
        file.Close();
        ASSERT_EQ(OS_STS_SUCCESS, file.Open(strPath.c_str(), OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_READ, c.m_eosfileshare));
        hrenamer = CreateFileA(strPath.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(c.m_stsExpected == OS_STS_SUCCESS, hrenamer != INVALID_HANDLE_VALUE)
            << "share " << c.m_eosfileshare << ", the object first";
        if (hrenamer != INVALID_HANDLE_VALUE) CloseHandle(hrenamer);
    }
}

// Printf returns the number of characters written, 8 for "key=42\r\n", or -1 when no file is open.
// SetPrintfBufferSize returns the previous size, 65536. The last check confirms that every failed
// call wrote nothing.
TEST(FileObject, FormattedWrites)
{
    ostest::TempFolder temp;
    COsMem mem(OS_MEM_METHOD_GLOBALALLOC, true);   // the formatting buffer comes from it
    COsFile file;
    EXPECT_EQ(-1, file.Printf("%d", 1)) << "not open";
    ASSERT_EQ(OS_STS_SUCCESS, file.Open(temp.Join("p.txt").c_str(), 1, 3, OS_FILESHARE_NONE));
    EXPECT_EQ(8, file.Printf("%s=%d\r\n", "key", 42));
    EXPECT_EQ(65536, file.SetPrintfBufferSize(8));
    // An 8-byte buffer needs room for a terminator, so it holds 7 characters.
    EXPECT_EQ(-1, file.Printf("%s", "12345678")) << "one more than the buffer holds";
    EXPECT_EQ(7, file.Printf("%s", "1234567"));
    // Empty output counts as a failure, the same as a null format.
    EXPECT_EQ(-1, file.Printf("%s", ""));
    EXPECT_EQ(-1, file.Printf(nullptr));
    EXPECT_EQ("key=42\r\n1234567", Contents(file));
}
