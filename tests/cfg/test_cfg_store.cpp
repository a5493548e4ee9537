// The (section, tag) store, its local items and the name tables.
#include "os_coscfg.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// A fresh store on the heap per test or per row; the unique_ptr deletes it at the end of scope.
std::unique_ptr<COsCfgImpl> NewStore()
{
    return std::unique_ptr<COsCfgImpl>(new COsCfgImpl("storetest", OS_CFGENTITY_APPLICATION));
}
}  // namespace

// A new store keeps only the entity, the unique name and the untried log folder status; local
// tables, lock file and file data start empty.
TEST(CfgStore, CreationClearsEverythingButEntityNameAndLogStatus)
{
    auto store = NewStore();
    EXPECT_EQ(OS_CFGENTITY_APPLICATION, store->m_eoscfgentity);
    EXPECT_STREQ("storetest", store->m_szUniqueName);
    EXPECT_EQ(OS_STS_NOTATTEMPTED, store->m_stsLogDirectory);
    EXPECT_EQ(nullptr, store->m_ppszLocalData);
    EXPECT_EQ(0, store->m_lLocalSections);
    EXPECT_EQ(nullptr, store->m_posfileLogLock);
    EXPECT_STREQ("", store->m_szFileData);
}

// The store keeps up to 127 characters, twice the start info's limit, so 300 characters come back
// as 127.
TEST(CfgStore, UniqueNameIsCutTo127Characters)
{
    std::string strLong(300, 'u');
    COsCfgImpl store(strLong.c_str(), OS_CFGENTITY_DRIVER);
    EXPECT_EQ(std::string(127, 'u'), store.m_szUniqueName);
}

// Fixed sections run from 1 to 5 and fixed tags from 1 to 248, so 6, 249, 0 and negatives are
// outside; 1000 and above are local ids, which are also outside while no local tables are set.
TEST(CfgStore, OutOfRangeItemsReadEmptyAndRefuseSet)
{
    auto store = NewStore();
    const char* szValue = "value";
    const int32_t aaOutside[][2] = {{0, 1}, {6, 1}, {1, 0}, {1, 249}, {-1, 5}, {1000, 5}, {5, 1000}, {999, 999}};
    for (const auto& item : aaOutside)
    {
        SCOPED_TRACE(testing::Message() << item[0] << "," << item[1]);
        EXPECT_STREQ("", store->Get(item[0], item[1]));
        EXPECT_EQ(OS_STS_BADARGUMENT, store->Set(item[0], item[1], szValue));
    }
    // Nothing stored anywhere by the refused calls.
    for (int32_t lSection = 1; lSection <= OS_CFG_SECTIONS; ++lSection)
        for (int32_t lTag = 1; lTag <= OS_CFG_TAGS; ++lTag) EXPECT_STREQ("", store->Get(lSection, lTag));
}

// Set stores the caller's pointer without copying, so the caller must keep the text alive while
// the store is in use.
TEST(CfgStore, SetBorrowsThePointerAndNullReadsEmpty)
{
    auto store = NewStore();
    char szValue[] = "first";
    EXPECT_EQ(OS_STS_SUCCESS, store->Set(1, 248, szValue));
    EXPECT_EQ(szValue, store->Get(1, 248));   // the same pointer, not a copy
    EXPECT_EQ(OS_STS_SUCCESS, store->Set(5, 1, szValue));
    // Tag 155 has no name in the tag table but is still inside the range, so it can be set.
    EXPECT_EQ(OS_STS_SUCCESS, store->Set(1, 155, "unnamed but settable"));
    EXPECT_STREQ("unnamed but settable", store->Get(1, 155));

    // Setting null clears the item; Get then returns an empty string, never null.
    EXPECT_EQ(OS_STS_SUCCESS, store->Set(1, 248, nullptr));
    ASSERT_NE(nullptr, store->Get(1, 248));
    EXPECT_STREQ("", store->Get(1, 248));
    // Every empty answer is the same shared text.
    EXPECT_EQ(store->Get(1, 248), store->Get(0, 0));
}

namespace
{
// Two local sections and three local tags, as a program passes them at start.
const OsCfgName s_aLocalSections[] = {{"LocalA", 1001}, {"LocalB", 1002}, {nullptr, 1000}};
// Three named local tags; with the terminator the table has four rows.
const OsCfgName s_aLocalTags[] = {{"One", 1001}, {"Two", 1002}, {"Three", 1003}, {nullptr, 1000}};
// Only the terminator, which counts as an empty table.
const OsCfgName s_aNoRows[] = {{nullptr, 1000}};

// Formats the three addresses with the given prefix before each, so the parser can be tried with
// 0x, 0X and no prefix.
std::string AddressDocument(const void* a_pvSections, const void* a_pvTags, const void* a_pvData,
                            const char* a_szPrefix = "0x")
{
    char sz[512];
    snprintf(sz, sizeof(sz),
             "<arguments><cfgsectionptr>%s%p</cfgsectionptr><cfgtagptr>%s%p</cfgtagptr>"
             "<cfgdataptr>%s%p</cfgdataptr></arguments>",
             a_szPrefix, a_pvSections, a_szPrefix, a_pvTags, a_szPrefix, a_pvData);
    return sz;
}
}  // namespace

TEST(CfgStore, LocalItemsAddressedFromTheArgumentDocument)
{
    // A 3 by 4 array matching the tables: (1002, 1003) is index 2 * 4 + 3 = 11 and (1001, 1001) is
    // 1 * 4 + 1 = 5; row 0 and column 0 are never addressed.
    const char* apszData[3 * 4] = {};
    apszData[2 * 4 + 3] = "entry 11";
    apszData[1 * 4 + 1] = "entry 5";

    for (const char* szPrefix : {"0x", "0X", ""})
    {
        SCOPED_TRACE(szPrefix);
        auto store = NewStore();
        store->SetLocalItems(AddressDocument(s_aLocalSections, s_aLocalTags, apszData, szPrefix).c_str());
        // The counts include the terminator row, so an id is valid while id - 1000 is below the
        // count.
        EXPECT_EQ(3, store->m_lLocalSections);
        EXPECT_EQ(4, store->m_lLocalTags);
        EXPECT_STREQ("entry 11", store->Get(1002, 1003));
        EXPECT_STREQ("entry 5", store->Get(1001, 1001));
        EXPECT_STREQ("", store->Get(1001, 1002));   // null entry
        // Section 1003 gives 3, which is not below the count of 3.
        EXPECT_STREQ("", store->Get(1003, 1001));   // section past the table
        EXPECT_STREQ("", store->Get(1001, 1004));   // tag past the table
        EXPECT_EQ(OS_STS_BADARGUMENT, store->Set(1003, 1001, "x"));
        EXPECT_EQ(OS_STS_SUCCESS, store->Set(1001, 1002, "set locally"));
        // A local Set writes straight into the caller's data array.
        EXPECT_STREQ("set locally", apszData[1 * 4 + 2]);
        // Cleared again so the next prefix starts with that entry null.
        apszData[1 * 4 + 2] = nullptr;
    }
}

TEST(CfgStore, LocalItemsStayOffWithoutAllThreeTablesOrWithAnEmptyOne)
{
    const char* apszData[4] = {};
    struct
    {
        const char* m_szName;
        std::string m_strDocument;
    } acases[] = {
        {"no data address", "<cfgsectionptr>0x10</cfgsectionptr><cfgtagptr>0x20</cfgtagptr>"},
        {"zero address", AddressDocument(s_aLocalSections, s_aLocalTags, nullptr)},
        {"empty section table", AddressDocument(s_aNoRows, s_aLocalTags, apszData)},
        {"empty tag table", AddressDocument(s_aLocalSections, s_aNoRows, apszData)},
        {"empty document", ""},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szName);
        auto store = NewStore();
        store->SetLocalItems(c.m_strDocument.c_str());
        EXPECT_EQ(nullptr, store->m_ppszLocalData);
        EXPECT_EQ(nullptr, store->m_posLocalSections);
        EXPECT_EQ(0, store->m_lLocalSections);
        EXPECT_EQ(0, store->m_lLocalTags);
        EXPECT_EQ(OS_STS_BADARGUMENT, store->Set(1001, 1001, "x"));
    }
}

// Both dsIdentity and dsFiles lead to the main section, names match without regard to case, a
// longer name does not match, and null gives 0.
TEST(CfgNames, SectionTableMapsTwoNamesToMain)
{
    EXPECT_EQ(OS_CFGSECTION_MAIN, OsCfgFindName(s_aoscfgsection, "dsIdentity"));
    EXPECT_EQ(OS_CFGSECTION_MAIN, OsCfgFindName(s_aoscfgsection, "DSFILES"));
    EXPECT_EQ(OS_CFGSECTION_BRAND, OsCfgFindName(s_aoscfgsection, "brand"));
    EXPECT_EQ(OS_CFGSECTION_ORB_ALL, OsCfgFindName(s_aoscfgsection, "orb_all.ds"));
    EXPECT_EQ(0, OsCfgFindName(s_aoscfgsection, "dsIdentityX"));
    EXPECT_EQ(0, OsCfgFindName(s_aoscfgsection, nullptr));
}

// Ids 1 to 248 less 155 leave 247 tags, each named once; the loop checks that no id and no name
// repeats.
TEST(CfgNames, TagTableNamesEveryTagButOneFiftyFiveOnce)
{
    std::set<int32_t> ids;
    int iRows = 0;
    for (const OsCfgName* prow = s_aoscfgtag; prow->m_szName; ++prow, ++iRows)
    {
        EXPECT_TRUE(ids.insert(prow->m_lId).second) << prow->m_szName;
        EXPECT_EQ(prow->m_lId, OsCfgFindName(s_aoscfgtag, prow->m_szName)) << "names are unique";
    }
    EXPECT_EQ(247, iRows);
    EXPECT_EQ(0u, ids.count(155));
    EXPECT_EQ(1, *ids.begin());
    EXPECT_EQ(248, *ids.rbegin());
}

// Tag lookup ignores case; the Jpeg ids run in Y and CbCr pairs at steps of 5, so Y_0 is 156 and
// Y_100 is 156 + 2 * 20 = 196; n0 to n50 take 198 to 248, and N51 or an empty name gives 0.
TEST(CfgNames, TagLookupIgnoresCase)
{
    const struct
    {
        const char* m_szName;
        int32_t m_lId;
    } acases[] = {
        {"HomeDirectory", 1},           {"userrootdirectory", OS_CFGTAG_USERROOTDIRECTORY},
        {"CONST.INI", 22},              {"Version.MajorNum", OS_CFGTAG_VERSION_MAJORNUM},
        {"ProductName", 154},           {"JpegQuantization_Y_0", 156},
        {"jpegquantization_cbcr_0", 157}, {"JpegQuantization_Y_5", 158},
        {"JpegQuantization_Y_100", 196}, {"JpegQuantization_CbCr_100", 197},
        {"n0", 198},                    {"N50", 248},
        {"N51", 0},                     {"", 0},
    };
    for (const auto& c : acases) EXPECT_EQ(c.m_lId, OsCfgFindName(s_aoscfgtag, c.m_szName)) << c.m_szName;
}
