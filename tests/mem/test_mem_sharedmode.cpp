// How a process decides to share memory: the mode chosen by its first shared
// allocation from ForceMemoryMap, ORB_ISISIS and the driver name, and the mode
// a caller sets.
#include "test_mem_shared.h"
#include "os_coscfg.h"
#include "os_coscfg_services.h"

#include <cstring>

using memtest::FileSizeOf;
using memtest::ItemOf;

namespace
{
class MemSharedMode : public ::testing::Test
{
protected:
    ostest::TempFolder m_folder;
    ostest::StartEnvironment m_environment{m_folder.Path()};

    void TearDown() override
    {
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
};
}  // namespace

TEST_F(MemSharedMode, TheFirstSharedAllocationChoosesTheMode)
{
    const struct
    {
        const char* m_szIsisis;
        const char* m_szDriver;
        const char* m_szForce;            // null: the built-in default
        EOSSHAREDMODE m_eossharedmode;
        bool m_bMapAll;
        bool m_bPageFile;
        const char* m_szForceAfter;
    } acases[] = {
        // A "pelko" driver of a utility start is told to map files whole.
        {"1", "MyPELKOdriver", nullptr, OS_SHAREDMODE_MAPFILEASNEEDED, true, false, "1"},
        {nullptr, "MyPELKOdriver", nullptr, OS_SHAREDMODE_MAPPAGEFILEASNEEDED, false, true, "0"},
        {"1", "scanner", nullptr, OS_SHAREDMODE_MAPPAGEFILEASNEEDED, false, true, "0"},
        // ForceMemoryMap is both the mode and two bits (1 whole mappings, 2 page file).
        {nullptr, "scanner", "0x3", OS_SHAREDMODE_MAPPAGEFILEASNEEDED, true, true, "0x3"},
        {nullptr, "scanner", "02", OS_SHAREDMODE_MAPFILEALL, true, true, "02"},
        {"1", "pelko", "4", OS_SHAREDMODE_MAPPAGEFILEALL, true, true, "4"},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(testing::Message() << c.m_szDriver << " " << (c.m_szIsisis ? c.m_szIsisis : "-") << " "
                                        << (c.m_szForce ? c.m_szForce : "-"));
        ostest::EnvScope isisis("ORB_ISISIS", c.m_szIsisis);
        OsServicesSetRegistration("<uniquename>memmode</uniquename><entity>application</entity>");
        OsServicesStart(nullptr);
        ASSERT_NE(nullptr, g_poscfg);
        ASSERT_NE(nullptr, g_posmem);
        g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERNAME, c.m_szDriver);
        if (c.m_szForce) g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEMEMORYMAP, c.m_szForce);
        ASSERT_EQ(OS_SHAREDMODE_UNDEFINED, g_posmem->m_posmemimpl->pod.m_eossharedmode);

        std::string strFile = m_folder.Join("mode.blk");
        void* pv = g_posmem->OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, strFile.c_str(), 100, 0, 100,
                                              OS_SHAREDLOCK_NONE, 0, OS_HERE);
        ASSERT_NE(nullptr, pv);
        EXPECT_EQ(c.m_eossharedmode, g_posmem->m_posmemimpl->pod.m_eossharedmode);
        EXPECT_EQ(c.m_bMapAll, (ItemOf(*g_posmem, pv)->m_u32Flags & OS_MEMITEMFLAG_MAPPEDALL) != 0);
        // A page-file block leaves only its link document in the file.
        EXPECT_EQ(c.m_bPageFile, FileSizeOf(strFile) < 256);
        EXPECT_STREQ(c.m_szForceAfter, g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEMEMORYMAP));
        g_posmem->OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);
        OsServicesStop();
    }
}

TEST_F(MemSharedMode, ASetModeHoldsUntilItIsUndefinedAgain)
{
    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    std::string strFile = m_folder.Join("set.blk");
    auto alloc = [&]() {
        return osmem.OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, strFile.c_str(), 100, 0, 100, OS_SHAREDLOCK_NONE, 0,
                                      OS_HERE);
    };

    EXPECT_EQ(OS_SHAREDMODE_UNDEFINED, osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPFILEALL));
    void* pv = alloc();
    ASSERT_NE(nullptr, pv);
    EXPECT_NE(0u, ItemOf(osmem, pv)->m_u32Flags & OS_MEMITEMFLAG_MAPPEDALL);
    EXPECT_EQ(osmem.OsMemGetGranularity(), FileSizeOf(strFile));
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);

    // Undefined again: the next allocation decides, without a configuration by the
    // system alone (a page-file block everywhere but Windows 2000).
    EXPECT_EQ(OS_SHAREDMODE_MAPFILEALL, osmem.OsMemSetSharedMode(OS_SHAREDMODE_UNDEFINED));
    pv = alloc();
    ASSERT_NE(nullptr, pv);
    EXPECT_EQ(OS_SHAREDMODE_MAPPAGEFILEASNEEDED, osmem.m_posmemimpl->pod.m_eossharedmode);
    EXPECT_LT(FileSizeOf(strFile), 256u);
    osmem.OsMemFree(pv, OS_HERE, OS_LOG_MEMORY, true);

    // The silent form sets it the same way.
    EXPECT_EQ(OS_STS_SUCCESS, osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPPAGEFILEALL, OS_HERE));
    EXPECT_EQ(OS_SHAREDMODE_MAPPAGEFILEALL, osmem.OsMemSetSharedMode(OS_SHAREDMODE_UNDEFINED));
}
