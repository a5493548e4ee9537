// Sounds: played without waiting, through a sound library kept for the process.
#include "os_cosfile.h"
#include "os_cosfile_library.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

TEST(LibrarySound, PlayStartsAtOnceAndKeepsTheLibraryUntilReleased)
{
    ostest::TempFolder temp;
    COsFile osfile;
    EXPECT_EQ(OS_STS_BADARGUMENT, osfile.PlaySoundFile(nullptr));

    // Whether or not the file is there, the sound is started and not waited for.
    EXPECT_EQ(OS_STS_SUCCESS, osfile.PlaySoundFile(temp.Join("missing.wav").c_str()));
    EXPECT_NE(nullptr, GetModuleHandleW(L"winmm.dll"));

    // A release while sounds still play must not pull the library from under
    // them; each play after a release loads it again.
    for (int i = 0; i < 5; ++i)
    {
        ReleaseSoundLibrary();
        EXPECT_EQ(OS_STS_SUCCESS, osfile.PlaySoundFile(temp.Join("again.wav").c_str())) << i;
    }
    ReleaseSoundLibrary();
    ReleaseSoundLibrary();   // nothing loaded: nothing happens
    EXPECT_NE(nullptr, GetModuleHandleW(L"winmm.dll"));

    // A name that does not fit a path is not played cut short.
    const std::string strLong = temp.Join(std::string(OS_PATH_SIZE, 'a') + ".wav");
    EXPECT_EQ(OS_STS_BADARGUMENT, osfile.PlaySoundFile(strLong.c_str()));
}
