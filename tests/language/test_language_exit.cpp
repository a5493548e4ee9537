// language.exe as a process: CTest runs this program once per system
// language (set through the Unix locale) with the LANGID Wine should report
// in OSTEST_SYSTEM_LANGID and the code language.exe must exit with in
// OSTEST_LANGUAGE_CODE. Codes above 255 only survive GetExitCodeProcess.
#include "os_testsupport.h"
#include "test_language_env.h"

#include <gtest/gtest.h>

TEST(LanguageProgram, ExitsWithTheCodeOfTheSystemLanguage)
{
    ASSERT_EQ(ostest::ExpectedNumber("OSTEST_SYSTEM_LANGID"), static_cast<int>(GetSystemDefaultLangID()))
        << "the locale of this run did not reach Wine";
    const int iExpectedCode = ostest::ExpectedNumber("OSTEST_LANGUAGE_CODE");
    ASSERT_GE(iExpectedCode, 0) << "OSTEST_LANGUAGE_CODE is not set";

    const ostest::ProcessResult result = ostest::RunProcess("\"" + ostest::SiblingProgram("language.exe") + "\"");
    ASSERT_TRUE(result.m_bStarted);
    EXPECT_EQ(static_cast<DWORD>(iExpectedCode), result.m_dwExitCode);
    EXPECT_EQ("", result.m_strOutput);
}
