// The cache of large blocks that document objects give back: the next object
// works in them, but never in a block another object still holds; it keeps a
// few blocks and bytes at most, all still in the memory manager's table, and
// the stop releases them.
#include "test_xml.h"
#include "os_coscfg_services.h"
#include "os_testsupport.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
// A document of one root and a_lElements elements with a property each:
// 1 + 2 * a_lElements atoms in 7 + 10 * a_lElements bytes.
std::string Elements(int32_t a_lElements)
{
    std::string str = "<r>";
    str.reserve(static_cast<size_t>(a_lElements) * 10 + 8);
    for (int32_t l = 0; l < a_lElements; ++l) str += "<e a='1'/>";
    return str + "</r>";
}

struct Holdings
{
    int32_t m_lBlocks;
    size_t m_sizetBytes;
};

Holdings CacheHolds()
{
    Holdings holdings = {0, 0};
    OsXmlCacheHolds(&holdings.m_lBlocks, &holdings.m_sizetBytes);
    return holdings;
}

EOSSTS LoadInto(COsXml& a_osxml, const std::string& a_str)
{
    return a_osxml.DocumentLoad(a_str.data(), static_cast<int32_t>(a_str.size()));
}

class XmlCache : public ::testing::Test
{
protected:
    // Blocks kept by earlier tests belong to their memory managers, which are gone.
    void SetUp() override { OsXmlReleaseCache(); }
    void TearDown() override { OsXmlReleaseCache(); }

    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
};
}  // namespace

TEST_F(XmlCache, TheNextObjectWorksInTheBlocksOfTheLastButNeverInThoseOfALiveOne)
{
    const std::string str = Elements(10000);
    const int32_t lBlocks = xmltest::BlocksHeld();
    void* pvText = nullptr;
    void* pvAtoms = nullptr;
    {
        COsXml osxml;
        ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxml, str));
        pvText = osxml.m_posxmlimpl->pod.m_szText;
        pvAtoms = osxml.m_posxmlimpl->pod.m_posxmlatom;
    }
    EXPECT_EQ(2, CacheHolds().m_lBlocks) << "the copy and the atom list";
    EXPECT_EQ(lBlocks + 2, xmltest::BlocksHeld()) << "kept blocks stay in the manager's table";

    COsXml osxmlSecond;
    ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxmlSecond, str));
    EXPECT_EQ(pvText, static_cast<void*>(osxmlSecond.m_posxmlimpl->pod.m_szText));
    EXPECT_EQ(pvAtoms, static_cast<void*>(osxmlSecond.m_posxmlimpl->pod.m_posxmlatom));
    EXPECT_EQ(0, CacheHolds().m_lBlocks);

    COsXml osxmlThird;
    ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxmlThird, str));
    EXPECT_NE(pvText, static_cast<void*>(osxmlThird.m_posxmlimpl->pod.m_szText));
    EXPECT_NE(pvAtoms, static_cast<void*>(osxmlThird.m_posxmlimpl->pod.m_posxmlatom));
    EXPECT_EQ(20001, osxmlSecond.m_posxmlimpl->pod.m_lAtomsInUse);
    EXPECT_EQ(0, memcmp(str.data(), osxmlSecond.m_posxmlimpl->pod.m_szText, str.size()))
        << "the second object's copy is its own";
}

TEST_F(XmlCache, AKeptAtomListReadsAsZerosBehindTheNextDocument)
{
    // 14001 atoms grow the list to 16384; 6001 to 8192, whose block the first list's can serve.
    const std::string strLarge = Elements(7000);
    const std::string strSmall = Elements(3000);
    void* pvAtoms = nullptr;
    {
        COsXml osxml;
        ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxml, strLarge));
        pvAtoms = osxml.m_posxmlimpl->pod.m_posxmlatom;
    }
    COsXml osxml;
    ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxml, strSmall));
    const COsXmlImpl::Pod& pod = osxml.m_posxmlimpl->pod;
    ASSERT_EQ(pvAtoms, static_cast<void*>(pod.m_posxmlatom)) << "the list took the kept block";
    ASSERT_EQ(6001, pod.m_lAtomsInUse);
    ASSERT_EQ(8192, pod.m_lAllocatedAtoms);
    EXPECT_EQ("P1 a [1]", xmltest::Describe(*osxml.m_posxmlimpl, pod.m_posxmlatom[6000]));
    const OsXmlAtom osxmlatomEmpty = {};
    int32_t lWritten = 0;
    for (int32_t l = pod.m_lAtomsInUse; l <= pod.m_lAllocatedAtoms; ++l)
    {
        if (memcmp(&pod.m_posxmlatom[l], &osxmlatomEmpty, sizeof(OsXmlAtom)) != 0) ++lWritten;
    }
    EXPECT_EQ(0, lWritten) << "atoms behind the document, up to the spare one, that the last object left";
}

TEST_F(XmlCache, KeepsAFewBlocksAndBytesAndReleasesThemAll)
{
    const int32_t lBlocks = xmltest::BlocksHeld();
    {
        std::vector<std::unique_ptr<COsXml>> aposxml;
        for (int32_t l = 0; l < 6; ++l)
        {
            aposxml.emplace_back(new COsXml);
            ASSERT_EQ(OS_STS_SUCCESS, LoadInto(*aposxml.back(), Elements(7000 + 100 * l)));
        }
    }
    EXPECT_EQ(OS_XML_CACHEBLOCKS, CacheHolds().m_lBlocks) << "of twelve blocks given back";
    EXPECT_EQ(lBlocks + OS_XML_CACHEBLOCKS, xmltest::BlocksHeld()) << "the others were released";

    // Two documents of a million atoms give back more than the cache keeps.
    {
        const std::string str = Elements(500000);
        COsXml osxmlFirst;
        COsXml osxmlSecond;
        ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxmlFirst, str));
        ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxmlSecond, str));
    }
    Holdings holdings = CacheHolds();
    EXPECT_LE(holdings.m_sizetBytes, OS_XML_CACHEBYTES);
    EXPECT_LE(holdings.m_lBlocks, OS_XML_CACHEBLOCKS);
    EXPECT_GE(holdings.m_lBlocks, 1);
    EXPECT_EQ(lBlocks + holdings.m_lBlocks, xmltest::BlocksHeld()) << "the others were released";

    OsXmlReleaseCache();
    EXPECT_EQ(0, CacheHolds().m_lBlocks);
    EXPECT_EQ(0u, CacheHolds().m_sizetBytes);
    EXPECT_EQ(lBlocks, xmltest::BlocksHeld());
}

TEST_F(XmlCache, ObjectsOnSeveralThreadsNeverShareABlock)
{
    std::mutex mutex;
    std::set<void*> apvHeld;   // the blocks of the objects alive now
    int32_t lShared = 0;
    int32_t lWrong = 0;
    auto work = [&](int32_t a_lThread) {
        const std::string str = Elements(7000 + 50 * a_lThread);
        for (int32_t l = 0; l < 40; ++l)
        {
            COsXml osxml;
            if (LoadInto(osxml, str) != OS_STS_SUCCESS) break;
            void* apv[2] = {osxml.m_posxmlimpl->pod.m_szText, osxml.m_posxmlimpl->pod.m_posxmlatom};
            {
                std::lock_guard<std::mutex> guard(mutex);
                for (void* pv : apv)
                    if (!apvHeld.insert(pv).second) ++lShared;
            }
            // Another thread's load would have written over a shared block by now.
            std::this_thread::yield();
            bool bIntact = memcmp(str.data(), osxml.m_posxmlimpl->pod.m_szText, str.size()) == 0 &&
                           osxml.m_posxmlimpl->pod.m_lAtomsInUse == 1 + 2 * (7000 + 50 * a_lThread);
            std::lock_guard<std::mutex> guard(mutex);
            if (!bIntact) ++lWrong;
            for (void* pv : apv) apvHeld.erase(pv);
        }
    };
    std::vector<std::thread> athread;
    for (int32_t l = 0; l < 4; ++l) athread.emplace_back(work, l);
    for (std::thread& thread : athread) thread.join();
    EXPECT_EQ(0, lShared);
    EXPECT_EQ(0, lWrong);
    EXPECT_LE(CacheHolds().m_lBlocks, OS_XML_CACHEBLOCKS);
}

// Blocks kept while their manager was destroyed belong to no manager: the
// next one must not hand them to its objects, nor release them.
TEST(XmlCacheManagers, BlocksOfAManagerThatIsGoneAreNeverHandedOut)
{
    const std::string str = Elements(10000);
    void* pvText = nullptr;
    {
        COsMem osmemGone(OS_MEM_METHOD_GLOBALALLOC, true);
        OsXmlReleaseCache();
        COsXml osxml;
        ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxml, str));
        pvText = osxml.m_posxmlimpl->pod.m_szText;
    }
    ASSERT_EQ(2, CacheHolds().m_lBlocks);

    COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
    const int32_t lBlocks = xmltest::BlocksHeld();
    {
        COsXml osxml;
        ASSERT_EQ(OS_STS_SUCCESS, LoadInto(osxml, str));
        EXPECT_NE(pvText, static_cast<void*>(osxml.m_posxmlimpl->pod.m_szText));
        OsMemSettings osmemsettings;
        EXPECT_EQ(OS_STS_SUCCESS, osmem.OsMemGetSettings(osxml.m_posxmlimpl->pod.m_szText, &osmemsettings, true));
        EXPECT_EQ(OS_STS_SUCCESS, osmem.OsMemGetSettings(osxml.m_posxmlimpl->pod.m_posxmlatom, &osmemsettings, true));
    }
    EXPECT_EQ(2, CacheHolds().m_lBlocks) << "the new object's blocks, not the old ones";
    OsXmlReleaseCache();
    EXPECT_EQ(lBlocks, xmltest::BlocksHeld());
}

TEST(XmlCacheStop, TheStopReleasesTheKeptBlocks)
{
    ostest::TempFolder temp;
    ostest::StartEnvironment environment(temp.Path());
    OsXmlReleaseCache();
    OsServicesSetRegistration("<uniquename>xmlcache</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    ASSERT_NE(nullptr, g_posmem);
    // A copy of more than 1 MB: the heap takes such a block straight from the
    // system and gives its pages back when it is released.
    const std::string str = Elements(200000);
    void* pvText = nullptr;
    {
        COsXml osxml;
        EXPECT_EQ(OS_STS_SUCCESS, LoadInto(osxml, str));
        pvText = osxml.m_posxmlimpl->pod.m_szText;
    }
    EXPECT_EQ(2, CacheHolds().m_lBlocks);
    MEMORY_BASIC_INFORMATION mbi = {};
    ASSERT_NE(0u, VirtualQuery(pvText, &mbi, sizeof(mbi)));
    EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), mbi.State);

    OsServicesStop();
    OsServicesSetRegistration(nullptr);
    EXPECT_EQ(0, CacheHolds().m_lBlocks);
    ASSERT_NE(0u, VirtualQuery(pvText, &mbi, sizeof(mbi)));
    EXPECT_NE(static_cast<DWORD>(MEM_COMMIT), mbi.State) << "the copy's pages went back to the system";
}
