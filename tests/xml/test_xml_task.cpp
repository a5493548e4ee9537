// Task messages read as text, and the containment helpers.
#include "os_cosxml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The signature shared by TaskGetId, TaskGetReply and TaskGetBytes, so one table can drive all
// three.
typedef bool (*TaskGetter)(const char*, uint64_t*);
}  // namespace

TEST(XmlTask, NumbersOfTheTaskStartTag)
{
    // A 250-character name pushes id past the first 256 characters of the message.
    const std::string strFar = "<task name='" + std::string(250, 'n') + "' id='5'>";
    // Numbers are read up to the first non-digit. For id, -1 becomes UINT64_MAX. For bytes, values
    // are clamped to the 32-bit signed range, so 4294967296 gives 2147483647 and -9999999999 gives
    // -2147483648, sign-extended. Only a case-sensitive "<task " start counts, and only whole
    // property names are matched.
    const struct
    {
        const char* m_szName;
        TaskGetter m_pfn;
        std::string m_strXml;
        bool m_bFound;
        uint64_t m_u64Value;
    } acases[] = {
        {"id", TaskGetId, "<task id='42'>", true, 42},
        {"id", TaskGetId, "<task reply='3' bytes='1024' id='7' more='x'>", true, 7},
        {"reply", TaskGetReply, "<task reply='3' bytes='1024' id='7'>", true, 3},
        {"bytes", TaskGetBytes, "<task reply='3' bytes='1024' id='7'>", true, 1024},
        {"id", TaskGetId, "<task id='12abc'>", true, 12},                       // up to the first non-digit
        {"id", TaskGetId, "<task id='-1'>", true, UINT64_MAX},                   // sign-extended
        {"bytes", TaskGetBytes, "<task bytes='4294967296'>", true, 2147483647},  // saturated
        {"bytes", TaskGetBytes, "<task bytes='-9999999999'>", true, static_cast<uint64_t>(INT64_C(-2147483648))},
        {"id", TaskGetId, "<Task id='42'>", false, 0},                          // the prefix counts case
        {"id", TaskGetId, "<taskid='42'>", false, 0},
        {"id", TaskGetId, "<task name='x'>", false, 0},
        {"id", TaskGetId, strFar, false, 0},                                    // beyond the first 256 characters
        // Only the task's own properties count: not a longer name ending alike,
        // not a property of an element inside the task.
        {"id", TaskGetId, "<task userid='9' id='7'>", true, 7},
        {"reply", TaskGetReply, "<task noreply='1'>", false, 0},
        {"id", TaskGetId, "<task name='x'><item id='3'/></task>", false, 0},
        {"id", TaskGetId, "<task name='a>b' id='4'>", true, 4},                 // '>' inside a value
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(std::string(c.m_szName) + " in " + c.m_strXml);
        uint64_t u64Value = 0;
        EXPECT_EQ(c.m_bFound, c.m_pfn(c.m_strXml.c_str(), &u64Value));
        // On a miss the value keeps its starting 0.
        EXPECT_EQ(c.m_u64Value, u64Value);
    }

    uint64_t u64Value = 0;
    // A null message or a null output pointer returns false.
    EXPECT_FALSE(TaskGetId(nullptr, &u64Value));
    EXPECT_FALSE(TaskGetId("<task id='1'>", nullptr));
    EXPECT_FALSE(TaskGetReply("<task reply='1'>", nullptr));
    EXPECT_FALSE(TaskGetBytes("<task bytes='1'>", nullptr));
}

TEST(XmlTask, ContainsWithAndWithoutALimit)
{
    const char* const szXml = "<task id='1'><status>done</status></task>";
    // A limit of -1 means the whole text is searched.
    EXPECT_TRUE(XmlContains(szXml, "done", -1));
    // "<status>" covers indices 13 to 20 and ends at 21. A limit of 21 includes it, while 20 cuts
    // off its last character.
    EXPECT_TRUE(XmlContains(szXml, "<status>", 21));
    EXPECT_FALSE(XmlContains(szXml, "<status>", 20)) << "must lie wholly within the limit";
    EXPECT_FALSE(XmlContains(szXml, "missing", -1));
    EXPECT_FALSE(XmlContains(nullptr, "done", -1));
    EXPECT_FALSE(XmlContains(szXml, nullptr, 10));

    // Both strings must lie within the limit. "done" ends past 20, so the limited search fails.
    EXPECT_TRUE(XmlContainsBoth(szXml, "<task ", "done", -1));
    EXPECT_FALSE(XmlContainsBoth(szXml, "<task ", "done", 20));
    EXPECT_FALSE(XmlContainsBoth(szXml, "missing", "done", -1));
}
