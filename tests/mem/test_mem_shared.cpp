// Mapped files within one process: creating and opening, offsets and views,
// moving a view, the file lock, copy-on-write, and what release leaves behind.
#include "test_mem_shared.h"

#include <cstring>

using memtest::CountersOf;
using memtest::FileSizeOf;
using memtest::ItemOf;
using memtest::NoHandleOpen;
using memtest::Pattern;
using memtest::ReadWholeFile;
using memtest::SettingsOf;
using memtest::ViewReleased;
using memtest::WriteWholeFile;

namespace
{
class MemShared : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The file itself is mapped, whatever the system would choose.
        m_osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPFILEASNEEDED);
    }

    // Forwards every argument in order; flags default to none and the lock to OS_SHAREDLOCK_NONE.
    char* Alloc(EOSSHAREDALLOC a_eossharedalloc, const std::string& a_strFile, uint32_t a_u32Size, uint32_t a_u32Offset,
                int32_t a_lView, uint8_t a_u8Flags = 0, EOSSHAREDLOCK a_eossharedlock = OS_SHAREDLOCK_NONE)
    {
        return static_cast<char*>(m_osmem.OsMemSharedAlloc(a_eossharedalloc, a_strFile.c_str(), a_u32Size, a_u32Offset,
                                                           a_lView, a_eossharedlock, a_u8Flags, OS_HERE));
    }
    void Free(void* a_pv) { m_osmem.OsMemFree(a_pv, OS_HERE, OS_LOG_MEMORY, true); }

    ostest::TempFolder m_folder;
    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
    // Declared after m_osmem, which it reads; members initialise in that order.
    const uint32_t m_u32Granularity = m_osmem.OsMemGetGranularity();
};
}  // namespace

TEST_F(MemShared, OnlyAnOpenMayLeaveTheViewLengthToTheBlock)
{
    const EOSSHAREDALLOC aeossharedalloc[] = {OS_SHAREDALLOC_CREATE, OS_SHAREDALLOC_CREATESHARED,
                                              OS_SHAREDALLOC_OPENALWAYS};
    const memtest::Counters before = CountersOf(m_osmem);
    std::string strFile = m_folder.Join("view.bin");
    // Every create kind refuses a view of 0 or -1, which only an open may leave to the block.
    for (EOSSHAREDALLOC eossharedalloc : aeossharedalloc)
    {
        for (int32_t lView : {0, -1})
        {
            EXPECT_EQ(nullptr, Alloc(eossharedalloc, strFile, 100, 0, lView)) << eossharedalloc << " " << lView;
        }
    }
    // A refused create leaves no file and no change in any counter.
    EXPECT_FALSE(ostest::PathExists(strFile));
    EXPECT_EQ(before, CountersOf(m_osmem));
}

TEST_F(MemShared, CreatedFileIsSizedToWholeGranulesAndOpenedAgainShowsTheSameBytes)
{
    std::string strFile = m_folder.Join("block.bin");
    const memtest::Counters before = CountersOf(m_osmem);
    char* pchCreated = Alloc(OS_SHAREDALLOC_CREATE, strFile, 100, 0, 100);
    ASSERT_NE(nullptr, pchCreated);
    // The new file is grown to whole granules: 100 bytes take one granule.
    EXPECT_EQ(m_u32Granularity, FileSizeOf(strFile));
    strcpy(pchCreated, "hello");

    // A second entry for the same file, with a view of its own at another address.
    char* pchOpened = Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, 0, -1);
    ASSERT_NE(nullptr, pchOpened);
    EXPECT_NE(pchCreated, pchOpened);
    EXPECT_STREQ("hello", pchOpened);
    strcpy(pchOpened + 50, "world");
    // A write through one view shows in the other, so both map the same file.
    EXPECT_STREQ("world", pchCreated + 50);

    // The creator's entry says what was asked for; the open's takes the file as it is.
    OsMemSettings created = SettingsOf(m_osmem, pchCreated);
    EXPECT_EQ(OS_MEMTYPE_MEMORYMAP, created.m_eosmemtype);
    EXPECT_EQ(100u, created.m_sizetSize);
    EXPECT_EQ(100u, created.m_sizetView);
    EXPECT_EQ(strFile, created.m_szName);
    EXPECT_EQ(pchCreated, created.m_pvMem);
    OsMemSettings opened = SettingsOf(m_osmem, pchOpened);
    // Size and view of the open are the file's length of one granule, not the creator's 100.
    EXPECT_EQ(m_u32Granularity, opened.m_sizetSize);
    EXPECT_EQ(m_u32Granularity, opened.m_sizetView);
    EXPECT_EQ(0u, opened.m_sizetOffset);

    // By name, the first entry of that file.
    OsMemSettings byname = {};
    ASSERT_EQ(OS_STS_SUCCESS, m_osmem.OsMemGetFileSettings(strFile.c_str(), &byname, false));
    // Lookup by name returns the entry created first, not the later open.
    EXPECT_EQ(created.m_lIndex, byname.m_lIndex);
    EXPECT_EQ(pchCreated, byname.m_pvMem);
    EXPECT_EQ(OS_STS_FAILURE, m_osmem.OsMemGetFileSettings(m_folder.Join("other.bin").c_str(), &byname, true));
    // An untracked path and an empty name both fail.
    EXPECT_EQ(OS_STS_FAILURE, m_osmem.OsMemGetFileSettings("", &byname, true));

    memtest::Counters held = CountersOf(m_osmem);
    EXPECT_EQ(before.m_lAlloc + 2, held.m_lAlloc);
    // Each entry counts its own size: with a granularity of 65536 the bytes rise by 100 + 65536 =
    // 65636, while the peak stays put.
    EXPECT_EQ(before.m_u32Bytes + 100 + m_u32Granularity, held.m_u32Bytes);
    EXPECT_EQ(before.m_u32Peak, held.m_u32Peak);

    // Freed in reverse order of allocation; each release unmaps its own view.
    Free(pchOpened);
    Free(pchCreated);
    EXPECT_TRUE(ViewReleased(pchCreated));
    EXPECT_TRUE(ViewReleased(pchOpened));
    memtest::Counters after = CountersOf(m_osmem);
    EXPECT_EQ(before.m_lCurrent, after.m_lCurrent);
    EXPECT_EQ(before.m_u32Bytes, after.m_u32Bytes);
    // Two more frees are counted, and current count and bytes return to where they started.
    EXPECT_EQ(before.m_lFree + 2, after.m_lFree);
    // An ordinary created file stays, with what was written, and nobody holds it.
    EXPECT_TRUE(NoHandleOpen(strFile));
    std::string strData = ReadWholeFile(strFile);
    ASSERT_EQ(m_u32Granularity, strData.size());
    EXPECT_STREQ("hello", strData.c_str());
    EXPECT_STREQ("world", strData.c_str() + 50);
}

TEST_F(MemShared, AnOpenMapsAnExistingFileAsItIsReadOnlyOrReadWrite)
{
    // 100 bytes is small enough to be looked at as a possible link document first.
    for (size_t sizetBytes : {static_cast<size_t>(100), static_cast<size_t>(5000)})
    {
        for (bool bReadOnly : {true, false})
        {
            SCOPED_TRACE(testing::Message() << sizetBytes << (bReadOnly ? " read-only" : " read/write"));
            // The same path each round; WriteWholeFile replaces the file with fresh content.
            std::string strFile = m_folder.Join("existing.bin");
            std::string strData = Pattern(sizetBytes);
            WriteWholeFile(strFile, strData);

            char* pch = Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, 0, -1, bReadOnly ? OS_SHAREDFLAG_READONLY : 0);
            ASSERT_NE(nullptr, pch);
            EXPECT_EQ(0, memcmp(strData.data(), pch, sizetBytes));
            OsMemSettings osmemsettings = SettingsOf(m_osmem, pch);
            // Size and view are the file's exact length, 100 or 5000, with no rounding.
            EXPECT_EQ(sizetBytes, osmemsettings.m_sizetSize);
            EXPECT_EQ(sizetBytes, osmemsettings.m_sizetView);
            // OS_MEMITEMFLAG_READONLY on the entry follows the read-only flag of the open.
            EXPECT_EQ(bReadOnly, (ItemOf(m_osmem, pch)->m_u32Flags & OS_MEMITEMFLAG_READONLY) != 0);
            // Only a writable view changes the last byte; the check below expects the file to have
            // it after Free.
            if (!bReadOnly) pch[sizetBytes - 1] = '!';
            Free(pch);

            // An open changes the file's bytes only where written, never its length.
            strData[sizetBytes - 1] = bReadOnly ? strData[sizetBytes - 1] : '!';
            EXPECT_EQ(strData, ReadWholeFile(strFile));
            EXPECT_TRUE(NoHandleOpen(strFile));
        }
    }
}

TEST_F(MemShared, TheCallersOffsetAndViewLieInsideTheBlock)
{
    std::string strFile = m_folder.Join("offsets.bin");
    // Three granules, so offsets can fall inside the second and third granule and views can run
    // into the end.
    const uint32_t u32FileSize = 3 * m_u32Granularity;
    std::string strData = Pattern(u32FileSize);
    WriteWholeFile(strFile, strData);

    // With G the granularity, case 3 at offset 2G + 1 with view -1 runs to the end, 3G - (2G + 1)
    // = G - 1 bytes; case 4 asks 100 bytes 20 before the end and gets 20.
    const struct
    {
        uint32_t m_u32Offset;
        int32_t m_lView;
        uint32_t m_u32ExpectedView;
    } acases[] = {
        {10, 100, 100},
        {m_u32Granularity + 10, 100, 100},
        {2 * m_u32Granularity + 1, -1, m_u32Granularity - 1},   // up to the end of the block
        {u32FileSize - 20, 100, 20},                             // cut at the end of the block
    };
    for (uint8_t u8Flags : {static_cast<uint8_t>(0), OS_SHAREDFLAG_MAPALL})
    {
        for (const auto& c : acases)
        {
            SCOPED_TRACE(testing::Message() << "offset " << c.m_u32Offset << " flags " << int(u8Flags));
            char* pch = Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, c.m_u32Offset, c.m_lView, u8Flags);
            ASSERT_NE(nullptr, pch);
            OsMemSettings osmemsettings = SettingsOf(m_osmem, pch);
            // The offset is recorded as asked, even when it is not on a granule boundary.
            EXPECT_EQ(c.m_u32Offset, osmemsettings.m_sizetOffset);
            EXPECT_EQ(c.m_u32ExpectedView, osmemsettings.m_sizetView);
            EXPECT_EQ(0, memcmp(strData.data() + c.m_u32Offset, pch, c.m_u32ExpectedView));
            // OS_MEMITEMFLAG_MAPPEDALL is set exactly when the open asked for
            // OS_SHAREDFLAG_MAPALL.
            EXPECT_EQ(u8Flags != 0, (ItemOf(m_osmem, pch)->m_u32Flags & OS_MEMITEMFLAG_MAPPEDALL) != 0);
            Free(pch);
            EXPECT_TRUE(ViewReleased(pch));
        }
        // No pointer at or past the end of the block.
        EXPECT_EQ(nullptr, Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, u32FileSize, -1, u8Flags));
    }
    // The eight opens and the refused ones leave no handle and no slot.
    EXPECT_TRUE(NoHandleOpen(strFile));
    EXPECT_EQ(0, memtest::SlotsInUse(m_osmem));
}

TEST_F(MemShared, RemapMovesTheViewAndRefusesOffsetsPastTheBlock)
{
    std::string strFile = m_folder.Join("remap.bin");
    const uint32_t u32FileSize = 3 * m_u32Granularity;
    std::string strData = Pattern(u32FileSize);
    WriteWholeFile(strFile, strData);

    for (uint8_t u8Flags : {static_cast<uint8_t>(0), OS_SHAREDFLAG_MAPALL})
    {
        SCOPED_TRACE(testing::Message() << "flags " << int(u8Flags));
        // A 100-byte view at offset 0, or the whole mapping with OS_SHAREDFLAG_MAPALL.
        char* pch = Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, 0, 100, u8Flags);
        ASSERT_NE(nullptr, pch);

        // An offset equal to the block's length is past its last byte and refused.
        EXPECT_EQ(nullptr, m_osmem.OsMemRemap(pch, u32FileSize, 10, OS_HERE, true));
        EXPECT_EQ(0, memcmp(strData.data(), pch, 100));   // the old view is still there
        EXPECT_EQ(0u, SettingsOf(m_osmem, pch).m_sizetOffset);

        const uint32_t u32Offset = 2 * m_u32Granularity + 5;
        // Offset 2G + 5 lies in the third granule; the 50 bytes there must match the pattern.
        char* pchMoved = static_cast<char*>(m_osmem.OsMemRemap(pch, u32Offset, 50, OS_HERE, true));
        ASSERT_NE(nullptr, pchMoved);
        if (u8Flags)
        {
            EXPECT_EQ(pch + u32Offset, pchMoved);   // the whole mapping stays in view
        }
        EXPECT_EQ(0, memcmp(strData.data() + u32Offset, pchMoved, 50));
        OsMemSettings osmemsettings = SettingsOf(m_osmem, pchMoved);
        EXPECT_EQ(u32Offset, osmemsettings.m_sizetOffset);
        EXPECT_EQ(50u, osmemsettings.m_sizetView);
        // When the pointer changes, the entry follows it and the old pointer is no longer tracked.
        if (pch != pchMoved)
        {
            EXPECT_EQ(nullptr, ItemOf(m_osmem, pch));
        }

        // Length 0: a view moves to the start of the block; a whole mapping only moves the pointer.
        char* pchStart = static_cast<char*>(m_osmem.OsMemRemap(pchMoved, u32Offset, 0, OS_HERE, true));
        ASSERT_NE(nullptr, pchStart);
        // Offset expected back: 2G + 5 for the whole mapping, 0 for a view; 100 bytes from there
        // must match the pattern.
        uint32_t u32Expected = u8Flags ? u32Offset : 0;
        EXPECT_EQ(0, memcmp(strData.data() + u32Expected, pchStart, 100));
        EXPECT_EQ(u32Expected, SettingsOf(m_osmem, pchStart).m_sizetOffset);
        // The recorded view length is the 0 that was passed.
        EXPECT_EQ(0u, SettingsOf(m_osmem, pchStart).m_sizetView);

        Free(pchStart);
        EXPECT_TRUE(ViewReleased(pchStart));
    }
    EXPECT_TRUE(NoHandleOpen(strFile));

    // Only mapped blocks move.
    void* pvOrdinary = m_osmem.OsMemAlloc(100, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    EXPECT_EQ(nullptr, m_osmem.OsMemRemap(pvOrdinary, 0, 10, OS_HERE, true));
    Free(pvOrdinary);
}

TEST_F(MemShared, TheFirstByteLockIsTakenOnceAndGivenBack)
{
    std::string strFile = m_folder.Join("lock.bin");
    WriteWholeFile(strFile, Pattern(1000));
    // A second handle sharing read, write and delete, so it can be opened beside the manager's
    // handle and compete for the byte-0 lock.
    HANDLE hother = CreateFileA(strFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hother);
    // Tries the one-byte lock at offset 0 through the other handle and gives it back at once, so
    // probing never changes who holds it.
    auto otherCanLock = [&]() {
        if (!LockFile(hother, 0, 0, 1, 0)) return false;
        UnlockFile(hother, 0, 0, 1, 0);
        return true;
    };

    char* pch = Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, 0, -1);
    ASSERT_NE(nullptr, pch);
    EXPECT_EQ(OS_STS_FILEUNLOCKED, m_osmem.OsMemIsFileLocked(pch, OS_HERE));
    // Locking again while held still reports locked.
    EXPECT_EQ(OS_STS_FILELOCKED, m_osmem.OsMemLockFile(pch, OS_HERE));
    EXPECT_EQ(OS_STS_FILELOCKED, m_osmem.OsMemLockFile(pch, OS_HERE));
    EXPECT_FALSE(otherCanLock());
    // One unlock releases it: it was locked once.
    EXPECT_EQ(OS_STS_FILEUNLOCKED, m_osmem.OsMemUnlockFile(pch, OS_HERE));
    EXPECT_EQ(OS_STS_FILEUNLOCKED, m_osmem.OsMemIsFileLocked(pch, OS_HERE));
    EXPECT_TRUE(otherCanLock());

    // Held by another handle, the lock cannot be had; the block just is not locked.
    ASSERT_TRUE(LockFile(hother, 0, 0, 1, 0));
    // The lock call reports unlocked rather than failing when another handle holds the byte.
    EXPECT_EQ(OS_STS_FILEUNLOCKED, m_osmem.OsMemLockFile(pch, OS_HERE));
    UnlockFile(hother, 0, 0, 1, 0);

    // Locked by the block at its release: closing the file gives the lock back.
    EXPECT_EQ(OS_STS_FILELOCKED, m_osmem.OsMemLockFile(pch, OS_HERE));
    Free(pch);
    EXPECT_TRUE(otherCanLock());

    // At the allocation: always, or only for a file the call created (this one exists).
    const struct
    {
        EOSSHAREDLOCK m_eossharedlock;
        EOSSTS m_eosstsExpected;
    } acases[] = {{OS_SHAREDLOCK_ALWAYS, OS_STS_FILELOCKED}, {OS_SHAREDLOCK_IFNEW, OS_STS_FILEUNLOCKED},
                  {OS_SHAREDLOCK_NONE, OS_STS_FILEUNLOCKED}};
    for (const auto& c : acases)
    {
        char* pchLocked = Alloc(OS_SHAREDALLOC_OPENALWAYS, strFile, 1000, 0, 1000, 0, c.m_eossharedlock);
        ASSERT_NE(nullptr, pchLocked);
        EXPECT_EQ(c.m_eosstsExpected, m_osmem.OsMemIsFileLocked(pchLocked, OS_HERE)) << c.m_eossharedlock;
        // The other handle can take the byte exactly when the block reports unlocked.
        EXPECT_EQ(c.m_eosstsExpected == OS_STS_FILEUNLOCKED, otherCanLock());
        Free(pchLocked);
    }
    // A lock kind outside the named ones makes the allocation fail.
    EXPECT_EQ(nullptr, Alloc(OS_SHAREDALLOC_OPENALWAYS, strFile, 1000, 0, 1000, 0, static_cast<EOSSHAREDLOCK>(7)));
    CloseHandle(hother);
    EXPECT_TRUE(NoHandleOpen(strFile));
}

TEST_F(MemShared, OperationsOnPointersThatAreNotMappedBlocks)
{
    void* pvOrdinary = m_osmem.OsMemAlloc(100, OS_HERE, OS_LOG_MEMORY, true, nullptr);
    int iUntracked = 0;
    // Null fails everything; a tracked ordinary block and an untracked stack address both report
    // unlocked, and no non-mapped pointer can be flushed.
    const struct
    {
        void* m_pv;
        EOSSTS m_eosstsLock;
        EOSSTS m_eosstsFlush;
    } acases[] = {{nullptr, OS_STS_FAILURE, OS_STS_FAILURE},
                  {pvOrdinary, OS_STS_FILEUNLOCKED, OS_STS_FAILURE},
                  {&iUntracked, OS_STS_FILEUNLOCKED, OS_STS_FAILURE}};
    for (const auto& c : acases)
    {
        EXPECT_EQ(c.m_eosstsLock, m_osmem.OsMemLockFile(c.m_pv, OS_HERE));
        EXPECT_EQ(c.m_eosstsLock, m_osmem.OsMemIsFileLocked(c.m_pv, OS_HERE));
        EXPECT_EQ(c.m_eosstsLock, m_osmem.OsMemUnlockFile(c.m_pv, OS_HERE));
        EXPECT_EQ(c.m_eosstsFlush, m_osmem.OsMemFlush(c.m_pv));
    }
    // Settings describe any tracked block.
    OsMemSettings osmemsettings = {};
    EXPECT_EQ(OS_STS_SUCCESS, m_osmem.OsMemGetSettings(pvOrdinary, &osmemsettings, false));
    EXPECT_EQ(OS_MEMTYPE_GLOBALALLOC, osmemsettings.m_eosmemtype);
    EXPECT_EQ(OS_STS_FAILURE, m_osmem.OsMemGetSettings(&iUntracked, &osmemsettings, true));
    // A null settings pointer fails even for a tracked block.
    EXPECT_EQ(OS_STS_FAILURE, m_osmem.OsMemGetSettings(pvOrdinary, nullptr, false));
    EXPECT_EQ(OS_STS_FAILURE, m_osmem.OsMemGetFileSettings(nullptr, &osmemsettings, false));
    Free(pvOrdinary);
}

TEST_F(MemShared, CopyOnWriteViewsKeepTheirChangesToThemselves)
{
    std::string strFile = m_folder.Join("private.bin");
    WriteWholeFile(strFile, "original text");
    // Copy-on-write with or without read-only: the test writes into the view in both cases.
    for (uint8_t u8Flags : {OS_SHAREDFLAG_COPYONWRITE, static_cast<uint8_t>(OS_SHAREDFLAG_COPYONWRITE | OS_SHAREDFLAG_READONLY)})
    {
        char* pch = Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, 0, -1, u8Flags);
        ASSERT_NE(nullptr, pch) << int(u8Flags);
        memcpy(pch, "modified", 8);
        EXPECT_EQ(0, memcmp(pch, "modified text", 13));
        // Flushing succeeds, yet the file keeps its original text after release.
        EXPECT_EQ(OS_STS_SUCCESS, m_osmem.OsMemFlush(pch));
        Free(pch);
        EXPECT_EQ("original text", ReadWholeFile(strFile));
    }
}

TEST_F(MemShared, AReadOnlyOpenOfAFileInUseBecomesReadWrite)
{
    std::string strFile = m_folder.Join("inuse.bin");
    char* pchWriter = Alloc(OS_SHAREDALLOC_CREATE, strFile, 100, 0, 100);
    ASSERT_NE(nullptr, pchWriter);
    char* pchReader = Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, 0, -1, OS_SHAREDFLAG_READONLY);
    ASSERT_NE(nullptr, pchReader);
    // The file is already mapped writable by the creator's entry, and the read-only open comes
    // back without OS_MEMITEMFLAG_READONLY.
    EXPECT_EQ(0u, ItemOf(m_osmem, pchReader)->m_u32Flags & OS_MEMITEMFLAG_READONLY);
    strcpy(pchReader, "written by the reader");
    EXPECT_STREQ("written by the reader", pchWriter);
    Free(pchReader);
    Free(pchWriter);
}

TEST_F(MemShared, AnUnnamedBlockLivesInThePageFile)
{
    // A null name with OS_SHAREDALLOC_CREATESHARED gives a block with no file behind it.
    char* pch = static_cast<char*>(
        m_osmem.OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, nullptr, 5000, 0, 5000, OS_SHAREDLOCK_NONE, 0, OS_HERE));
    ASSERT_NE(nullptr, pch);
    // The fresh block reads as all zero, and its last byte is writable.
    EXPECT_TRUE(memtest::AllZero(pch, 5000));
    pch[4999] = 1;
    const OsMemItem* posmemitem = ItemOf(m_osmem, pch);
    ASSERT_NE(nullptr, posmemitem);
    // No file handle and an empty name; lock requests just report unlocked.
    EXPECT_EQ(INVALID_HANDLE_VALUE, posmemitem->m_hFile);
    EXPECT_STREQ("", posmemitem->m_szName);
    EXPECT_EQ(OS_STS_FILEUNLOCKED, m_osmem.OsMemLockFile(pch, OS_HERE));
    Free(pch);
    EXPECT_TRUE(ViewReleased(pch));
}

TEST_F(MemShared, FailuresCloseWhatTheyOpened)
{
    std::string strFile = m_folder.Join("failures.bin");
    WriteWholeFile(strFile, Pattern(300));
    const memtest::Counters before = CountersOf(m_osmem);
    // A file too large for a link document; an unknown kind; a missing file; a name too long for a path.
    EXPECT_EQ(nullptr, Alloc(OS_SHAREDALLOC_OPEN, strFile, 0, 0, -1, OS_SHAREDFLAG_PAGEFILE));
    EXPECT_EQ(nullptr, Alloc(static_cast<EOSSHAREDALLOC>(9), strFile, 100, 0, 100));
    EXPECT_EQ(nullptr, Alloc(OS_SHAREDALLOC_OPEN, m_folder.Join("missing.bin"), 0, 0, -1));
    EXPECT_EQ(nullptr, Alloc(OS_SHAREDALLOC_CREATE, m_folder.Join(std::string(300, 'x')), 100, 0, 100));
    // None of the failures leaves a handle on the file, changes its 300 bytes or holds a slot.
    EXPECT_TRUE(NoHandleOpen(strFile));
    EXPECT_EQ(300u, FileSizeOf(strFile));
    EXPECT_EQ(0, memtest::SlotsInUse(m_osmem));
    // Failed attempts count as attempts and hold nothing.
    memtest::Counters after = CountersOf(m_osmem);
    EXPECT_EQ(before.m_u32Bytes, after.m_u32Bytes);
    EXPECT_EQ(before.m_lFree, after.m_lFree);

    COsMem osmemEmpty(OS_MEM_METHOD_GLOBALALLOC, true);
    // A manager whose implementation is deleted refuses both the allocation and the mode change.
    OsMemDelete(OS_HERE, osmemEmpty.m_posmemimpl);
    EXPECT_EQ(nullptr, osmemEmpty.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strFile.c_str(), 0, 0, -1, OS_SHAREDLOCK_NONE,
                                                   0, OS_HERE));
    EXPECT_EQ(OS_STS_FAILURE, osmemEmpty.OsMemSetSharedMode(OS_SHAREDMODE_MAPFILEALL, OS_HERE));
}
