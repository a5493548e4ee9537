// COsResource::Get and Release: the running program, the application module
// and libraries loaded by path; the facade without its implementation.
#include "os_cosresource_impl.h"
#include "test_resource.h"

using restest::DataOf;
using restest::IsLoaded;
using restest::ModulePath;
using restest::ResourceTest;

TEST_F(ResourceTest, GetReadsTheProgramsOwnResourcesInPlace)
{
    // Null and the local name both reach the test program's resources.
    for (const char* szLibrary : {static_cast<const char*>(nullptr), OS_RESOURCE_LOCAL})
    {
        COsResource osresource;
        ASSERT_EQ(OS_STS_SUCCESS, osresource.Get(szLibrary, "VERSION", OS_RESOURCETYPE_RCDATA));
        EXPECT_EQ("1.2.3.4", DataOf(osresource));

        // The bytes are the module's own image, not a copy.
        HMODULE hexe = GetModuleHandleA(nullptr);
        // Type 10 is the Windows RCDATA type. Comparing pointers rather than bytes proves that
        // GetData points into the loaded image.
        HRSRC hrsrc = FindResourceA(hexe, "VERSION", MAKEINTRESOURCEA(10));
        ASSERT_NE(nullptr, hrsrc);
        EXPECT_EQ(LockResource(LoadResource(hexe, hrsrc)), osresource.GetData());
    }
}

// An object holds at most one resource: a second Get fails until Release.
TEST_F(ResourceTest, OneResourceAtATime)
{
    COsResource osresource;
    ASSERT_EQ(OS_STS_SUCCESS, osresource.Get(OS_RESOURCE_LOCAL, "VERSION", OS_RESOURCETYPE_RCDATA));
    EXPECT_EQ(OS_STS_FAILURE, osresource.Get(OS_RESOURCE_LOCAL, "BRAND", OS_RESOURCETYPE_RCDATA)) << "in use";
    EXPECT_EQ("1.2.3.4", DataOf(osresource)) << "the refused Get leaves the first resource";

    osresource.Release();
    // Release clears both the data pointer and the size.
    EXPECT_EQ(nullptr, osresource.GetData());
    EXPECT_EQ(0u, osresource.GetSize());
    // The lower-case "brand" still finds BRAND, because Windows compares resource names without
    // case.
    ASSERT_EQ(OS_STS_SUCCESS, osresource.Get(OS_RESOURCE_LOCAL, "brand", OS_RESOURCETYPE_RCDATA));
    EXPECT_EQ("<brand><company>Orb</company></brand>", DataOf(osresource));
}

TEST_F(ResourceTest, GetFailures)
{
    struct Case
    {
        const char* m_szLibrary;
        const char* m_szName;
        int32_t m_lType;
        EOSSTS m_eossts;
    };
    std::string strMissingLibrary = ostest::SiblingProgram("no_such_module.dll");
    // The cases are a type other than RCDATA, a null name (a bad argument rather than a failure),
    // a name the program lacks, and a library that does not exist.
    const Case acase[] = {
        {nullptr, "VERSION", 2, OS_STS_FAILURE},
        {nullptr, nullptr, OS_RESOURCETYPE_RCDATA, OS_STS_BADARGUMENT},
        {nullptr, "MISSING", OS_RESOURCETYPE_RCDATA, OS_STS_FAILURE},
        {strMissingLibrary.c_str(), "VERSION", OS_RESOURCETYPE_RCDATA, OS_STS_FAILURE},
    };
    for (const Case& c : acase)
    {
        COsResource osresource;
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(c.m_eossts, osresource.Get(c.m_szLibrary, c.m_szName, c.m_lType))
            << (c.m_szLibrary ? c.m_szLibrary : "exe") << " " << (c.m_szName ? c.m_szName : "null");
        // No data is left behind by a refused Get.
        EXPECT_EQ(nullptr, osresource.GetData());
        // A refused Get leaves the object free for the next one.
        EXPECT_EQ(OS_STS_SUCCESS, osresource.Get(nullptr, "VERSION", OS_RESOURCETYPE_RCDATA));
    }
}

TEST_F(ResourceTest, FailedLookupsLeaveNoLastError)
{
    COsResource osresource;
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_EQ(OS_STS_FAILURE, osresource.Get(nullptr, "MISSING", OS_RESOURCETYPE_RCDATA));
    // After a failed lookup, Get leaves the thread's last error at zero, not at the value set just
    // before the call.
    EXPECT_EQ(0u, GetLastError());
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_EQ(OS_STS_FAILURE, osresource.Get(ostest::SiblingProgram("no_such_module.dll").c_str(), "VERSION",
                                             OS_RESOURCETYPE_RCDATA));
    EXPECT_EQ(0u, GetLastError());
}

TEST_F(ResourceTest, ALibraryStaysLoadedWhileItsResourceIsHeld)
{
    std::string strModule = ModulePath();
    // The library must not already be loaded, or the IsLoaded checks below could never turn false.
    ASSERT_FALSE(IsLoaded(strModule));
    {
        COsResource osresource;
        ASSERT_EQ(OS_STS_SUCCESS, osresource.Get(strModule.c_str(), "MODULEDATA", OS_RESOURCETYPE_RCDATA));
        EXPECT_EQ("module bytes", DataOf(osresource));
        EXPECT_TRUE(IsLoaded(strModule));
        osresource.Release();
        // Get loaded the library, so Release frees it.
        EXPECT_FALSE(IsLoaded(strModule)) << "Release frees what Get loaded";

        EXPECT_EQ(OS_STS_FAILURE, osresource.Get(strModule.c_str(), "MISSING", OS_RESOURCETYPE_RCDATA));
        // Get frees the library on its failure path too, without waiting for a Release.
        EXPECT_FALSE(IsLoaded(strModule)) << "a failed lookup frees the library";

        ASSERT_EQ(OS_STS_SUCCESS, osresource.Get(strModule.c_str(), "SECOND", OS_RESOURCETYPE_RCDATA));
        EXPECT_EQ("2", DataOf(osresource));
    }
    // The object is destroyed while it still holds SECOND, and the destructor frees the library it
    // loaded.
    EXPECT_FALSE(IsLoaded(strModule)) << "the destructor releases too";
}

TEST_F(ResourceTest, ReleaseKeepsModulesItDidNotLoad)
{
    // The library loaded by someone else must survive the object's Release.
    std::string strModule = ModulePath();
    // This extra reference keeps the library loaded after the object frees its own reference,
    // which shows that Release frees only what Get loaded.
    HMODULE hmodule = LoadLibraryA(strModule.c_str());
    ASSERT_NE(nullptr, hmodule);
    {
        COsResource osresource;
        ASSERT_EQ(OS_STS_SUCCESS, osresource.Get(strModule.c_str(), "MODULEDATA", OS_RESOURCETYPE_RCDATA));
    }
    EXPECT_TRUE(IsLoaded(strModule)) << "the object freed only its own reference";
    // Dropping the last reference unloads the library.
    FreeLibrary(hmodule);
    EXPECT_FALSE(IsLoaded(strModule));
}

TEST_F(ResourceTest, FacadeWithoutImplementation)
{
    COsResource osresource;
    // Deletes the implementation, so every call below goes through the facade alone.
    OsMemDelete(OS_HERE, osresource.m_posresourceimpl);
    char szName[64] = "unchanged";
    EXPECT_EQ(OS_STS_FAILURE, osresource.Get(nullptr, "VERSION", OS_RESOURCETYPE_RCDATA));
    EXPECT_EQ(0u, osresource.GetSize());
    EXPECT_EQ(nullptr, osresource.GetData());
    EXPECT_EQ(OS_STS_FAILURE, osresource.Update("x", "y", OS_RESOURCETYPE_RCDATA, 1, "z", true));
    EXPECT_EQ(OS_STS_FAILURE, osresource.FindFirst(nullptr, szName, sizeof(szName)));
    EXPECT_EQ(OS_STS_FAILURE, osresource.FindNext(szName, sizeof(szName)));
    // Neither find call may write to the caller's buffer when there is no implementation.
    EXPECT_STREQ("unchanged", szName);
    // Release and FindClose must also be callable with no implementation.
    osresource.Release();
    osresource.FindClose();
}
