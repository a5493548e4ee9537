// The dump of a document's atoms, read from the standard output of a helper program.
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Standard output of xml_dump with the arguments, line ends as "\n".
std::string DumpOf(const std::string& a_strArguments)
{
    // Builds the command line from xml_dump.exe in the test program's own folder, with its path
    // quoted so that a folder with spaces stays one argument; the arguments are passed on as
    // given.
    ostest::ProcessResult result = ostest::RunProcess("\"" + ostest::SiblingProgram("xml_dump.exe") + "\" " +
                                                      a_strArguments);
    // A program that does not start or that exits with a non-zero code is reported here, but its
    // output is still returned so the later checks show what came back.
    EXPECT_TRUE(result.m_bStarted);
    EXPECT_EQ(0u, result.m_dwExitCode);
    std::string str;
    // Carriage returns are dropped so that the expectations can be written with "\n" alone.
    for (char ch : result.m_strOutput)
    {
        if (ch != '\r') str += ch;
    }
    return str;
}

size_t Count(const std::string& a_str, const std::string& a_strPart)
{
    size_t sizetCount = 0;
    // The search restarts one character after each match, so overlapping matches count: "aa" in
    // "aaa" is found at 0 and 1, a count of 2.
    for (size_t sizetAt = a_str.find(a_strPart); sizetAt != std::string::npos;
         sizetAt = a_str.find(a_strPart, sizetAt + 1))
    {
        ++sizetCount;
    }
    return sizetCount;
}
}  // namespace

TEST(XmlDump, ShowsEveryAtomWithItsNameAndData)
{
    const std::string strDump = DumpOf("\"<r x='1'>d</r>\"");
    const std::string strLine = "-------------------------------------------------------\n";
    // The dump must open with the list sizes: 256 atoms allocated and 2 in use for "<r
    // x='1'>d</r>", the tag and its property.
    EXPECT_EQ(0u, strDump.find("pod.m_lAllocatedAtoms=256\npod.m_lAtomsInUse=2\n\nAtom 0:\n" + strLine +
                               "OsXmlAtom : this=0x"))
        << strDump;
    // Names and data are given as offsets into the copy: in "<r x='1'>d</r>" the 'r' is at 1, 'x'
    // at 3, '1' at 6 and 'd' at 9, each of length 1.
    for (const char* szExpected : {
             "\neosxmltype=OS_XML_TYPE_TAG\nlDepth=0 lIndex=0\nszName,lName=1,1 \"r\"\nszData,lData=9,1 \"d\"\n"
             "pCallbacks=null\n",
             "\nAtom 1:\n",
             "\neosxmltype=OS_XML_TYPE_PROPERTY\nlDepth=0 lIndex=1\nszName,lName=3,1 \"x\"\n"
             "szData,lData=6,1 \"1\"\npCallbacks=null\n",
         })
    {
        EXPECT_NE(std::string::npos, strDump.find(szExpected)) << szExpected << "\nin\n" << strDump;
    }
    EXPECT_EQ(4u, Count(strDump, strLine));
    // The dump ends with a separator line followed by two empty line ends.
    EXPECT_EQ(strLine + "\n\n", strDump.substr(strDump.size() - strLine.size() - 2));
}

TEST(XmlDump, ShowsTheCallbackRecordOfAnAtom)
{
    const std::string strDump = DumpOf("callbacks \"<r/>   \"");
    for (const char* szExpected : {"\npCallbacks=0x", "\n\tpvObjectEnter=0x", "\tosxmlcallbackfunctionEnter=0x",
                                   "\n\tpvObjectExit =0x", "\n\tpvObjectUnknown =0x", "\n\tpvObjectUnordered =0x",
                                   "\tosxmlcallbackfunctionUnordered =0x", "\n\n\tpvNameArg=0x"})
    {
        EXPECT_NE(std::string::npos, strDump.find(szExpected)) << szExpected << "\nin\n" << strDump;
    }
    size_t sizetNameArg = strDump.find("pvNameArg=0x");
    ASSERT_NE(std::string::npos, sizetNameArg);
    // Skips the 12 characters of "pvNameArg=0x" and parses the hex digits up to the line end.
    std::string strNameArg = strDump.substr(sizetNameArg + 12, strDump.find('\n', sizetNameArg) - sizetNameArg - 12);
    EXPECT_EQ(0x1234u, std::stoul(strNameArg, nullptr, 16)) << strNameArg;
}
