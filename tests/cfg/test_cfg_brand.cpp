// Branding from the program's BRAND resource: texts cut to fit, and a company
// short name that is used as the company folder only when it is one. Each case
// runs a copy of brand_child that carries the BRAND resource under test.
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace
{
// Each "name|value" line of one brand_child run, keyed by name; a later line with the same name
// replaces an earlier one.
typedef std::map<std::string, std::string> Values;

// The built-in branding that stays where the resource gives nothing usable.
const char s_szDefaultShort[] = "Tarvo";

class Brand : public testing::Test
{
protected:
    ostest::TempFolder m_temp;
    // Built from m_temp's path, so m_temp must stay declared above it: members are constructed in
    // declaration order.
    ostest::StartEnvironment m_environment{m_temp.Path()};
    // Numbers the copies brand0.exe, brand1.exe and so on, so each Run in a case loop writes a
    // program of its own.
    int m_iProgram = 0;

    // Runs a copy of brand_child whose BRAND resource holds a_strDocument.
    Values Run(const std::string& a_strDocument)
    {
        std::string strProgram = m_temp.Join("brand" + std::to_string(m_iProgram++) + ".exe");
        // FALSE lets the copy replace a file of the same name.
        EXPECT_TRUE(CopyFileA(ostest::SiblingProgram("brand_child.exe").c_str(), strProgram.c_str(), FALSE));
        // FALSE keeps the copy's existing resources, so only the BRAND entry is added or replaced.
        HANDLE hupdate = BeginUpdateResourceA(strProgram.c_str(), FALSE);
        EXPECT_NE(nullptr, hupdate);
        // Without an update handle there is nothing to run; the empty map makes each later value
        // check fail instead of reading a stale program.
        if (!hupdate) return Values();
        // Type 10 is RT_RCDATA. The document goes in as size() bytes with no terminator added.
        EXPECT_TRUE(UpdateResourceA(hupdate, MAKEINTRESOURCEA(10), "BRAND", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    const_cast<char*>(a_strDocument.data()), static_cast<DWORD>(a_strDocument.size())));
        // FALSE writes the changes; only after this does the copy carry the new BRAND.
        EXPECT_TRUE(EndUpdateResourceA(hupdate, FALSE));

        // Quoted so that a path with blanks stays one program name.
        ostest::ProcessResult result = ostest::RunProcess("\"" + strProgram + "\"");
        EXPECT_TRUE(result.m_bStarted);
        // brand_child exits with 2 when the services did not start, and the output is shown to
        // explain it.
        EXPECT_EQ(0u, result.m_dwExitCode) << result.m_strOutput;
        Values values;
        std::istringstream lines(result.m_strOutput);
        std::string strLine;
        while (std::getline(lines, strLine))
        {
            // printf in text mode ends lines with "\r\n" and getline leaves the '\r', which would
            // otherwise end every value.
            if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            // Split at the first bar only, so a value that holds a '|' stays whole.
            size_t sizetBar = strLine.find('|');
            if (sizetBar != std::string::npos) values[strLine.substr(0, sizetBar)] = strLine.substr(sizetBar + 1);
        }
        return values;
    }
};

std::string Element(const std::string& a_strName, const std::string& a_strText)
{
    return "<" + a_strName + ">" + a_strText + "</" + a_strName + ">";
}

std::string Repeat(const std::string& a_str, int a_iCount)
{
    std::string str;
    for (int i = 0; i < a_iCount; ++i) str += a_str;
    return str;
}
}  // namespace

// Manufacturer and ProductFamily follow the company name, so all three show the same cut text.
// With no short name given, the folder and the short name stay the built-in ones.
TEST_F(Brand, TextsLongerThanTheBufferAreCutToFit)
{
    const std::string strCompany(400, 'A');
    const std::string strE = "\xC3\xA9";   // e acute, two bytes in UTF-8
    Values values = Run("<brand>" + Element("companyname", strCompany) + Element("copyright", std::string(300, 'c')) +
                        Element("productname", Repeat(strE, 200)) + "</brand>");
    const std::string strCut(259, 'A');
    EXPECT_EQ(strCut, values["CompanyName"]);
    EXPECT_EQ(strCut, values["Manufacturer"]);
    EXPECT_EQ(strCut, values["ProductFamily"]) << "the family text begins with the company name";
    EXPECT_EQ(std::string(259, 'c'), values["Copyright"]);
    // 200 two-byte characters are 400 bytes; a cut at 259 bytes would keep half of the 130th, so
    // the text ends at 258 bytes, 129 characters.
    EXPECT_EQ(Repeat(strE, 129), values["ProductName"]) << "259 bytes would split a character: 258";
    EXPECT_EQ("orb_tarvo", values["folder"]);
    EXPECT_EQ(s_szDefaultShort, values["CompanyNameShort"]);
}

TEST_F(Brand, ACompanyShortNameNamesTheFolderOnlyWhenItIsOnePlainFolderName)
{
    const struct
    {
        const char* m_szWhat;
        std::string m_strShort;
        const char* m_szFolder;
        const char* m_szShort;
    } acases[] = {
        {"empty", "", "orb_tarvo", s_szDefaultShort},
        {"longer than the buffer", std::string(300, 's'), "orb_tarvo", s_szDefaultShort},
        {"a path", "..\\elsewhere", "orb_tarvo", s_szDefaultShort},
        {"a drive", "C:", "orb_tarvo", s_szDefaultShort},
        {"a device", "nul", "orb_tarvo", s_szDefaultShort},
        {"a device with an extension", "aux.txt", "orb_tarvo", s_szDefaultShort},
        {"ending in a dot", "name.", "orb_tarvo", s_szDefaultShort},
        {"a plain name", "Acme", "Acme", "Acme"},
        {"the built-in company in any case", "tarvo", "orb_tarvo", "tarvo"},
    };
    // Each case runs its own program copy, so one case's resource cannot affect the next.
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // The company name is always "Acme Corp", so a short name that is refused still leaves
        // that element in force.
        Values values =
            Run("<brand>" + Element("companyname", "Acme Corp") + Element("companynameshort", c.m_strShort) + "</brand>");
        EXPECT_EQ(c.m_szFolder, values["folder"]);
        EXPECT_EQ(c.m_szShort, values["CompanyNameShort"]);
        EXPECT_EQ("Acme Corp", values["CompanyName"]) << "the other elements still apply";
    }
}
