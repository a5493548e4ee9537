// The file object's library: loading, attaching, alternate names, release;
// whether a library file exists.
#include "test_library.h"

#include "os_coscfg_services.h"
#include "os_cosfile.h"
#include "os_cosfile_impl.h"
#include "os_cosfile_library.h"

#include <gtest/gtest.h>


using libtest::IsLoaded;
using libtest::ModulePath;

namespace
{
// Returns the text before the last backslash. With no backslash, find_last_of gives npos and
// substr returns the whole string.
std::string FolderOf(const std::string& a_strPath)
{
    return a_strPath.substr(0, a_strPath.find_last_of('\\'));
}

// CREATE_NEW fails on an existing file, so each name must be new in its folder. A failed ASSERT
// returns only from this helper, and the calling test goes on with the failure recorded.
void CreateEmptyFile(const std::string& a_strPath)
{
    HANDLE hfile = CreateFileA(a_strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hfile) << a_strPath;
    CloseHandle(hfile);
}
}  // namespace

TEST(LibraryOpen, LoadedLibraryIsOwnedAndFreedByCloseOrDestruction)
{
    const std::string strModule = ModulePath();
    // IsLoaded checks the whole process, so an earlier test that left the module loaded would
    // spoil every check below.
    ASSERT_FALSE(IsLoaded(strModule));
    {
        COsFile osfile;
        EXPECT_FALSE(osfile.IsLibraryOpen());
        ASSERT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary(strModule.c_str(), OS_FILEOPEN_LOADLIBRARY, nullptr));
        EXPECT_TRUE(osfile.IsLibraryOpen());
        // The held handle must be the one the loader reports for this path, which shows this exact
        // file was loaded.
        EXPECT_EQ(GetModuleHandleA(strModule.c_str()), osfile.m_posfileimpl->m_hLibrary.Get());
        osfile.CloseLibrary();
        EXPECT_FALSE(osfile.IsLibraryOpen());
        EXPECT_FALSE(IsLoaded(strModule));
        osfile.CloseLibrary();   // nothing held: nothing happens

        // The library is opened again and left open, so that the closing brace tests the
        // destructor.
        ASSERT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary(strModule.c_str(), OS_FILEOPEN_LOADLIBRARY, nullptr));
    }
    EXPECT_FALSE(IsLoaded(strModule)) << "the destruction frees a library the object loaded";
}

TEST(LibraryOpen, AttachedModuleIsNeverFreedByTheObject)
{
    const std::string strModule = ModulePath();
    {
        COsFile osfile;
        // The last error is seeded so the test can see that a failed attach resets it to 0.
        SetLastError(ERROR_ACCESS_DENIED);
        // OS_FILEOPEN_LOADEDLIBRARY only looks for a module already in the process. A bare name is
        // enough, and here nothing is found.
        EXPECT_EQ(OS_STS_FAILURE, osfile.OpenLibrary("library_module.dll", OS_FILEOPEN_LOADEDLIBRARY, nullptr))
            << "not loaded yet";
        EXPECT_EQ(0u, GetLastError());
        EXPECT_FALSE(osfile.IsLibraryOpen());
        EXPECT_FALSE(IsLoaded(strModule)) << "attaching never loads";
    }

    // The test's own reference keeps the module loaded so the object can attach to it.
    HMODULE hmodule = LoadLibraryA(strModule.c_str());
    ASSERT_NE(nullptr, hmodule);
    {
        COsFile osfile;
        ASSERT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary("library_module.dll", OS_FILEOPEN_LOADEDLIBRARY, nullptr));
        EXPECT_EQ(hmodule, osfile.m_posfileimpl->m_hLibrary.Get());
        osfile.CloseLibrary();
        EXPECT_FALSE(osfile.IsLibraryOpen());
        EXPECT_TRUE(IsLoaded(strModule));
        ASSERT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary("library_module.dll", OS_FILEOPEN_LOADEDLIBRARY, nullptr));
    }
    EXPECT_TRUE(IsLoaded(strModule)) << "the destruction leaves an attached module alone";
    // That reference was the only one, so the module now unloads.
    FreeLibrary(hmodule);
    EXPECT_FALSE(IsLoaded(strModule));
}

TEST(LibraryOpen, AlternateSuffixIsTriedWhenTheNameIsNotFound)
{
    const std::string strModule = ModulePath();
    // The stem names no file on its own; only the alternate suffix turns it into
    // library_module.dll.
    const std::string strStem = FolderOf(strModule) + "\\library";   // + "_module" names the library
    {
        COsFile osfile;
        // After the plain name fails, the text after the '+' is appended to it and that name is
        // tried.
        EXPECT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary(strStem.c_str(), OS_FILEOPEN_LOADLIBRARY, "+_module"));
        EXPECT_TRUE(IsLoaded(strModule));
        EXPECT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary("library", OS_FILEOPEN_LOADEDLIBRARY, "+_module"))
            << "the same for a module the process has";
        // The alternate is tried once: its own alternate would be "+_module" again.
        EXPECT_EQ(OS_STS_FAILURE, osfile.OpenLibrary("library_x", OS_FILEOPEN_LOADEDLIBRARY, "+_module"));
        // The failed attach leaves the last error at 0, as the failed load does.
        EXPECT_EQ(0u, GetLastError());
        // The first OpenLibrary loaded it; the attaching ones took over the handle
        // without freeing it, so the test frees that reference itself.
        FreeLibrary(GetModuleHandleA(strModule.c_str()));
    }
    EXPECT_FALSE(IsLoaded(strModule));

    COsFile osfile;
    // The full path would load without any alternate. The failure here comes from the alternate
    // lacking its '+'.
    EXPECT_EQ(OS_STS_FAILURE, osfile.OpenLibrary(strModule.c_str(), OS_FILEOPEN_LOADLIBRARY, "_module"))
        << "an alternate needs its '+'";
    EXPECT_FALSE(IsLoaded(strModule)) << "and without it nothing is loaded";
    EXPECT_FALSE(osfile.IsLibraryOpen());
}

TEST(LibraryOpen, FailuresAndBadArguments)
{
    // A fresh temporary folder, so "missing" cannot exist and the load must fail.
    ostest::TempFolder temp;
    COsFile osfile;
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(OS_STS_FAILURE,
              osfile.OpenLibrary(temp.Join("missing").c_str(), OS_FILEOPEN_LOADLIBRARY, "+_too"));
    EXPECT_EQ(0u, GetLastError()) << "a failed load clears the last error";
    EXPECT_FALSE(osfile.IsLibraryOpen());
    // A failed load leaves no handle marked as owned, so nothing would be freed later.
    EXPECT_FALSE(osfile.m_posfileimpl->m_hLibrary.IsOwned());

    EXPECT_EQ(OS_STS_BADARGUMENT, osfile.OpenLibrary(nullptr, OS_FILEOPEN_LOADLIBRARY, nullptr));
    // Modes 0, 3 and -1 are refused before any load is tried, which the check that follows
    // confirms.
    for (int32_t lMode : {0, 3, -1})
    {
        EXPECT_EQ(OS_STS_BADARGUMENT, osfile.OpenLibrary(ModulePath().c_str(), lMode, nullptr)) << lMode;
    }
    EXPECT_FALSE(IsLoaded(ModulePath()));
}

TEST(LibraryOpen, SecondLibraryLeavesTheFirstLoadedForItsProcedures)
{
    const std::string strModule = ModulePath();
    COsFile osfile;
    ASSERT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary(strModule.c_str(), OS_FILEOPEN_LOADLIBRARY, nullptr));
    // Taken before a second library replaces the one the object holds.
    void* pvPlain = osfile.GetProcedure("Plain", OS_FILE_OWNLIBRARY, OS_FILEPROCEDURE_EXPORT);
    ASSERT_NE(nullptr, pvPlain);

    // Opening another library replaces the held handle without freeing the first. pvPlain stays
    // callable, and the test frees that leftover reference itself.
    ASSERT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary("kernel32.dll", OS_FILEOPEN_LOADLIBRARY, nullptr));
    EXPECT_EQ(GetModuleHandleA("kernel32.dll"), osfile.m_posfileimpl->m_hLibrary.Get());
    ASSERT_TRUE(IsLoaded(strModule));
    EXPECT_EQ(7, libtest::Call(pvPlain));
    FreeLibrary(GetModuleHandleA(strModule.c_str()));
}

// A library that starts services of its own reads this run's document when it loads.
class LibraryServices : public testing::Test
{
protected:
    // Members are built in declaration order, so the folder exists before m_environment takes its
    // path, and it is destroyed after m_environment.
    ostest::TempFolder m_folder;
    ostest::StartEnvironment m_environment{m_folder.Path()};

    void SetUp() override
    {
        // The registration is set before the services start, and TearDown undoes both in reverse
        // order.
        OsServicesSetRegistration("<uniquename>librarytest</uniquename><entity>application</entity>");
        OsServicesStart(nullptr);
    }
    void TearDown() override
    {
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
};

TEST_F(LibraryServices, LoadHandsTheServiceArgumentsToTheLibrary)
{
    const std::string strDocument = OsServicesGetArguments();
    ASSERT_NE("", strDocument);
    // A stale value is planted so the test shows OpenLibrary overwrites the variable before the
    // library's DllMain reads it.
    SetEnvironmentVariableA("ORB_OSSERVICESARGUMENTS", "<arguments>stale</arguments>");

    COsFile osfile;
    ASSERT_EQ(OS_STS_SUCCESS, osfile.OpenLibrary(ModulePath().c_str(), OS_FILEOPEN_LOADLIBRARY, nullptr));
    void* pvArguments = osfile.GetProcedure("ArgumentsAtLoad", OS_FILE_OWNLIBRARY, OS_FILEPROCEDURE_EXPORT);
    ASSERT_NE(nullptr, pvArguments);
    // ArgumentsAtLoad returns what DllMain copied at DLL_PROCESS_ATTACH, so a match proves the
    // variable held the document during the load.
    EXPECT_EQ(strDocument, reinterpret_cast<const char* (*)()>(pvArguments)());
}

TEST(LibraryExists, NameIsTestedWithTheExtensionAdded)
{
    ostest::TempFolder temp;
    CreateEmptyFile(temp.Join("lib.dll"));
    // This file is found only by a name that gets ".dll" added once to "twice.dll".
    CreateEmptyFile(temp.Join("twice.dll.dll"));
    // A name one character too long for its ".dll", and the file its text would
    // name if the extension were cut short to fit.
    const std::string strLong = temp.Join(std::string(OS_PATH_SIZE - 5 - temp.Path().size(), 'a'));
    // With ".dll" added, the path is OS_PATH_SIZE characters long and leaves no byte for the
    // terminator. The ".dl" file catches a lookup that cuts the extension short.
    ASSERT_EQ(static_cast<size_t>(OS_PATH_SIZE), (strLong + ".dll").size());
    CreateEmptyFile(strLong + ".dl");
    const struct
    {
        std::string m_strName;
        bool m_bExists;
    } acases[] = {
        {temp.Join("lib"), true},
        {temp.Join("missing"), false},
        {temp.Join("lib.dll"), false},     // an extension given is a mistake: lib.dll.dll is tested
        {temp.Join("twice.dll"), true},
        {temp.Join("twice.DLL"), true},
        {temp.Join("li*"), false},         // no library is named with a wildcard
        {temp.Join("l?b"), false},
        {strLong, false},
        {"", false},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_strName);
        // SCOPED_TRACE names the case in any failure message.
        EXPECT_EQ(c.m_bExists, OsFileLibraryExists(c.m_strName.c_str()));
    }
    EXPECT_FALSE(OsFileLibraryExists(nullptr));

    // A relative name is looked for in the current directory.
    char szCurrent[OS_PATH_SIZE];
    // The current directory is saved and restored at the end. The checks in between are EXPECTs,
    // so the restore still runs when they fail.
    ASSERT_EQ(OS_STS_SUCCESS, OsFileGetCurrentDirectory(szCurrent, sizeof(szCurrent)));
    ASSERT_EQ(OS_STS_SUCCESS, OsFileSetCurrentDirectory(temp.Path().c_str()));
    EXPECT_TRUE(OsFileLibraryExists("lib"));
    // Relative "twice" means twice.dll, and the folder holds only twice.dll.dll.
    EXPECT_FALSE(OsFileLibraryExists("twice"));
    EXPECT_EQ(OS_STS_SUCCESS, OsFileSetCurrentDirectory(szCurrent));
}
