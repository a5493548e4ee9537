// A process killed while it holds a shared block, with the first byte of the
// block's file locked: the others keep using the block they opened, take
// the file's lock, close the block, and find what the dead process left.
#include "test_dying.h"

#include "os_cosmem.h"

#include <cstring>

using dyingtest::DyingChild;

TEST(DyingShared, ABlockOfAKilledProcessStaysUsableAndItsFileLockGoesWithIt)
{
    ostest::TempFolder temp;
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    for (const std::string strHow : {"direct", "link"})
    {
        SCOPED_TRACE(strHow);
        const std::string strFile = temp.Join(strHow + ".blk");
        DyingChild child("shared \"" + strFile + "\" " + strHow);
        ASSERT_TRUE(child.StartAndWaitUntilHeld()) << "exit " << child.ExitCode();

        char* pch = static_cast<char*>(osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strFile.c_str(), 0, 0, -1,
                                                              OS_SHAREDLOCK_ALWAYS, 0, OS_HERE));
        ASSERT_NE(nullptr, pch);
        EXPECT_STREQ("alive", pch);
        EXPECT_EQ(OS_STS_FILEUNLOCKED, osmem.OsMemIsFileLocked(pch, OS_HERE)) << "the child holds the file's lock";

        child.Kill();
        strcpy(pch, "survivor");
        EXPECT_STREQ("survivor", pch);
        EXPECT_EQ(OS_STS_FILELOCKED, osmem.OsMemLockFile(pch, OS_HERE)) << "the dead process's lock went with it";
        EXPECT_EQ(OS_STS_SUCCESS, osmem.OsMemFlush(pch));
        if (strHow == "link")
        {
            // Its creator is dead: while this process still holds the block,
            // a new open by name fails cleanly: it neither waits nor maps
            // other memory.
            EXPECT_EQ(nullptr, osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strFile.c_str(), 0, 0, -1,
                                                      OS_SHAREDLOCK_NONE, 0, OS_HERE));
        }
        osmem.OsMemFree(pch, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);

        char* pchAgain = static_cast<char*>(osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, strFile.c_str(), 0, 0, -1,
                                                                   OS_SHAREDLOCK_ALWAYS, 0, OS_HERE));
        if (strHow == "direct")
        {
            // The file is the block: what was written stays, and its lock is free.
            ASSERT_NE(nullptr, pchAgain);
            EXPECT_STREQ("survivor", pchAgain);
            EXPECT_EQ(OS_STS_FILELOCKED, osmem.OsMemIsFileLocked(pchAgain, OS_HERE));
            osmem.OsMemFree(pchAgain, OS_HERE, OS_LOG_MEMORYVIRTUAL, true);
        }
        else
        {
            // The page-file block went with the last process that held it.
            EXPECT_EQ(nullptr, pchAgain);
            EXPECT_FALSE(ostest::PathExists(strFile));
        }
    }
}
