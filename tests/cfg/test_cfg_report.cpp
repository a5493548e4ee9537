// The configuration report file.
#include "os_coscfg_services.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Builds one report line the way the tests expect it: the label padded to 48 columns, a space, the
// value in angle brackets, then CR LF. The 1,100-character buffer holds the 1,023-character line
// the cut test builds.
std::string Line(const char* a_szLabel, const std::string& a_strValue)
{
    char sz[1100];
    snprintf(sz, sizeof(sz), "%-48s <%s>\r\n", a_szLabel, a_strValue.c_str());
    return sz;
}

// Tables handed to the start by address. Each ends with an entry whose name is null. Names are
// numbered from 1001, so Mine is 1 and Shape is 3 once 1000 is taken off.
const OsCfgName s_aSections[] = {{"Mine", 1001}, {"Yours", 1002}, {nullptr, 1000}};
const OsCfgName s_aTags[] = {{"Colour", 1001}, {"Size", 1002}, {"Shape", 1003}, {nullptr, 1000}};

class Report : public testing::Test
{
protected:
    ostest::TempFolder m_temp;
    // Members are built in declaration order, so m_temp exists before its path is read here.
    // Resolved folders then fall below the temporary folder. The marker variable must show up in
    // the report's environment part.
    ostest::EnvScope m_folders{"ORB_SHGETFOLDERPATH", m_temp.Path().c_str()};
    ostest::EnvScope m_arguments{"ORB_OSSERVICESARGUMENTS", nullptr};
    ostest::EnvScope m_marker{"OSTEST_REPORT_MARKER", "present"};
    // Indexed as section * 4 + tag, both counted from 1. For example, 2 * 4 + 3 = 11 is Yours,
    // Shape, and 1 * 4 + 3 = 7 is Mine, Shape. Row 0 and column 0 are never read by these tests.
    const char* m_apszData[3 * 4] = {};

    void Start(bool a_bLocalItems)
    {
        OsServicesSetRegistration("<uniquename>rep</uniquename><entity>application</entity>");
        char szArguments[256] = "";
        // Without local items the arguments stay empty, which is the case that gives the "no local
        // items" banner.
        if (a_bLocalItems)
            snprintf(szArguments, sizeof(szArguments),
                     "<cfgsectionptr>0x%p</cfgsectionptr><cfgtagptr>0x%p</cfgtagptr><cfgdataptr>0x%p</cfgdataptr>",
                     (void*)s_aSections, (void*)s_aTags, (void*)m_apszData);
        OsServicesStart(szArguments);
        ASSERT_NE(nullptr, g_poscfg);
    }
    void TearDown() override
    {
        // Stopping and clearing the registration lets the next test start from nothing.
        OsServicesStop();
        OsServicesSetRegistration(nullptr);
    }
};
}  // namespace

TEST_F(Report, WritesEveryPartIntoTheLogFolder)
{
    m_apszData[2 * 4 + 3] = "round";
    Start(true);
    // A null folder puts the report into the log directory, which is read back below.
    ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->WriteReport(nullptr));
    std::string strLog = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
    std::string strReport = ostest::ReadFile(strLog + "\\orboscfg.txt");
    EXPECT_EQ(0u, strReport.find("\r\n*** Environmentals ***************************************\r\n\r\n"));
    EXPECT_NE(std::string::npos, strReport.find("\r\nOSTEST_REPORT_MARKER=present\r\n"));
    EXPECT_NE(std::string::npos, strReport.find("\r\nOS_CFGSECTION_MAIN\r\n" + Line("HomeDirectory",
                                                 g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY))));
    EXPECT_NE(std::string::npos, strReport.find(Line("CompanyName", ""))) << "branding is section 2, not reported";
    EXPECT_NE(std::string::npos, strReport.find(Line("ProductName", "") + "\r\nOS_CFGSECTION_SUPPORTEDSIZES\r\n" +
                                                 Line("N00", "")));
    // 155 is 0x9b, so finding that text would mean the tag had been listed.
    EXPECT_EQ(std::string::npos, strReport.find("0x00009b")) << "tag 155 is not listed";
    EXPECT_NE(std::string::npos, strReport.find(Line("N50", "") + "\r\nOS_CFGSECTION_ORB_ALL\r\n" +
                                                 Line("OS_CFGTAG_JPEGQUANTIZATION_Y_00", "")));
    EXPECT_NE(std::string::npos, strReport.find(Line("OS_CFGTAG_JPEGQUANTIZATION_CBCR_05", "")));
    EXPECT_NE(std::string::npos,
              strReport.find(Line("OS_CFGTAG_JPEGQUANTIZATION_Y_40", g_poscfg->Get(OS_CFGSECTION_ORB_ALL, 172))));
    EXPECT_NE(std::string::npos, strReport.find(Line("OS_CFGTAG_JPEGQUANTIZATION_CBCR_100",
                                                      g_poscfg->Get(OS_CFGSECTION_ORB_ALL, 197))));
    EXPECT_NE(std::string::npos, strReport.find("\r\n*** Local Items *************************************\r\n\r\n[Mine]\r\n" +
                                                 Line("Colour", "") + Line("Size", "") + Line("Shape", "") +
                                                 "\r\n[Yours]\r\n" + Line("Colour", "") + Line("Size", "") +
                                                 Line("Shape", "round") + "\r\n*** Directories"));
    EXPECT_NE(std::string::npos, strReport.find("\r\nm_szLogDirectory           = <" + strLog + ">\r\n"));
    size_t sizetEnd = strReport.rfind("m_szSimulatorFilename      = <");
    ASSERT_NE(std::string::npos, sizetEnd);
    // The CR LF after the last field must be the file's final two characters.
    EXPECT_EQ(strReport.size() - 2, strReport.find("\r\n", sizetEnd)) << "the report ends with the last field";
}

TEST_F(Report, WithoutLocalItemsAndIntoAGivenFolder)
{
    Start(false);
    std::string strFolder = m_temp.Join("reports\\deep");
    ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->WriteReport(strFolder.c_str()));
    std::string strReport = ostest::ReadFile(strFolder + "\\orboscfg.txt");
    EXPECT_NE(std::string::npos, strReport.find("\r\n*** There are no local items ************************\r\n"));
    EXPECT_EQ(std::string::npos, strReport.find("*** Local Items"));

    // A longer file from before keeps nothing behind the new report.
    std::ofstream(strFolder + "\\orboscfg.txt", std::ios::binary | std::ios::app) << std::string(100000, 'x');
    // The rewrite must give the first report's size back, so the 100,000 appended bytes are cut
    // away rather than left after the new text.
    ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->WriteReport(strFolder.c_str()));
    EXPECT_EQ(strReport.size(), ostest::ReadFile(strFolder + "\\orboscfg.txt").size());

    // A file named "file" means "file\below" can never be made as a folder.
    std::ofstream(m_temp.Join("file"), std::ios::binary) << "x";
    EXPECT_EQ(OS_STS_CANNOTCREATE, g_poscfg->WriteReport(m_temp.Join("file\\below").c_str()));
}

TEST_F(Report, AValueTooLongForItsLineIsCutButTheLineStillEnds)
{
    const std::string strLong(2000, 'v');
    m_apszData[1 * 4 + 3] = strLong.c_str();   // Mine, Shape: the last line before [Yours]
    Start(true);
    ASSERT_EQ(OS_STS_SUCCESS, g_poscfg->WriteReport(m_temp.Path().c_str()));
    std::string strReport = ostest::ReadFile(m_temp.Join("orboscfg.txt"));
    // The line uses at most 1,023 characters: label column, " <", the value's head, ">" and CR LF.
    std::string strCut = Line("Shape", strLong.substr(0, 1023 - 48 - 2 - 3));
    // 48 label columns + 2 for " <" + 970 value characters + 3 for ">" and CR LF = 1,023.
    ASSERT_EQ(1023u, strCut.size());
    // The cut line still ends with CR LF and is followed directly by the next section.
    EXPECT_NE(std::string::npos, strReport.find(Line("Size", "") + strCut + "\r\n[Yours]\r\n"));
}
