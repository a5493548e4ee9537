// Raw printing: the job's steps through a spooler of the test's own, and the
// real spooler's answer for a printer that is not there.
#include "os_cosfile.h"
#include "os_cosfile_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A spooler that records each call and fails the step named in s_strFail.
std::vector<std::string> s_astrCalls;
// Names the step that should fail. An empty string fails no step, because no step has an empty
// name.
std::string s_strFail;
// FakeWrite reports the smaller of this and the bytes asked for. With the 5-byte job, 5 is a full
// write and 4 a short one.
DWORD s_dwTaken = 0;   // bytes the printer takes of a write
// A made-up non-null handle the fake hands out; Step records any call that comes with a different
// one.
HANDLE const s_hprinter = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x5150));
// Copied at StartDoc, so after the loop it holds the last job's document info.
DOC_INFO_1A s_docinfo;
std::string s_strPrinter;
const void* s_pvWritten = nullptr;

// Records the step, adds "wrong handle" for a foreign handle, and returns FALSE only for the step
// named in s_strFail.
BOOL Step(const char* a_szName, HANDLE a_hprinter)
{
    s_astrCalls.push_back(a_szName);
    if (a_hprinter != s_hprinter) s_astrCalls.push_back("wrong handle");
    return s_strFail == a_szName ? FALSE : TRUE;
}

// The handle is written even when Open is set to fail. Defaults passed in show up as an extra
// entry in the call list.
BOOL WINAPI FakeOpenPrinter(LPSTR a_szPrinter, LPHANDLE a_phprinter, LPPRINTER_DEFAULTSA a_pdefaults)
{
    s_strPrinter = a_szPrinter;
    if (a_pdefaults) s_astrCalls.push_back("defaults given");
    *a_phprinter = s_hprinter;
    return Step("Open", s_hprinter);
}

// Answers a nonzero job number on success and 0 on failure. Any level other than 1 is recorded.
DWORD WINAPI FakeStartDoc(HANDLE a_hprinter, DWORD a_dwLevel, LPBYTE a_pbInfo)
{
    if (a_dwLevel != 1) s_astrCalls.push_back("level " + std::to_string(a_dwLevel));
    s_docinfo = *reinterpret_cast<DOC_INFO_1A*>(a_pbInfo);
    return Step("StartDoc", a_hprinter) ? 12 : 0;
}

BOOL WINAPI FakeStartPage(HANDLE a_hprinter)
{
    return Step("StartPage", a_hprinter);
}

// The data pointer is kept so the test can see the bytes were passed on, not copied.
BOOL WINAPI FakeWrite(HANDLE a_hprinter, LPVOID a_pvData, DWORD a_dwBytes, LPDWORD a_pdwWritten)
{
    s_pvWritten = a_pvData;
    *a_pdwWritten = s_dwTaken < a_dwBytes ? s_dwTaken : a_dwBytes;
    return Step("Write", a_hprinter);
}

BOOL WINAPI FakeEndPage(HANDLE a_hprinter)
{
    return Step("EndPage", a_hprinter);
}

BOOL WINAPI FakeEndDoc(HANDLE a_hprinter)
{
    return Step("EndDoc", a_hprinter);
}

BOOL WINAPI FakeClose(HANDLE a_hprinter)
{
    return Step("Close", a_hprinter);
}

const OsFileSpooler s_osfilespooler = {FakeOpenPrinter, FakeStartDoc, FakeStartPage, FakeWrite,
                                       FakeEndPage,     FakeEndDoc,   FakeClose};
}  // namespace

// The cases show the cleanup rule. A failed Open ends the job. A failed StartDoc still closes. A
// failed StartPage still ends the document and closes. Any later failure still runs every step.
TEST(LibraryPrint, EveryStepBegunIsEndedAndOnlyAFullWriteSucceeds)
{
    const std::vector<std::string> astrAll = {"Open", "StartDoc", "StartPage", "Write", "EndPage", "EndDoc", "Close"};
    const struct
    {
        const char* m_szFail;
        DWORD m_dwTaken;
        EOSSTS m_eossts;
        std::vector<std::string> m_astrCalls;
    } acases[] = {
        {"", 5, OS_STS_SUCCESS, astrAll},
        {"", 4, OS_STS_FAILURE, astrAll},   // the printer took less than all
        {"Open", 5, OS_STS_FAILURE, {"Open"}},
        {"StartDoc", 5, OS_STS_FAILURE, {"Open", "StartDoc", "Close"}},
        {"StartPage", 5, OS_STS_FAILURE, {"Open", "StartDoc", "StartPage", "EndDoc", "Close"}},
        {"Write", 5, OS_STS_FAILURE, astrAll},
        {"EndPage", 5, OS_STS_FAILURE, astrAll},
        {"EndDoc", 5, OS_STS_FAILURE, astrAll},
    };
    // The literal is split so that 'E', a hex digit, is not read into the escape. Only the 5 bytes
    // "\x1bE123" are sent.
    const char achData[] = "\x1b" "E1234";
    for (const auto& c : acases)
    {
        SCOPED_TRACE(std::string("failing step: ") + c.m_szFail + ", bytes taken " + std::to_string(c.m_dwTaken));
        // The recorded calls, the failing step and the bytes taken are reset for each case.
        s_astrCalls.clear();
        s_strFail = c.m_szFail;
        s_dwTaken = c.m_dwTaken;
        EXPECT_EQ(c.m_eossts, OsFilePrintRawThrough(s_osfilespooler, "Office Laser", achData, 5));
        EXPECT_EQ(c.m_astrCalls, s_astrCalls);
        EXPECT_EQ("Office Laser", s_strPrinter);
    }
    // The last full job: one raw document, written from the caller's bytes.
    EXPECT_STREQ("My Document", s_docinfo.pDocName);
    EXPECT_EQ(nullptr, s_docinfo.pOutputFile);
    EXPECT_STREQ("RAW", s_docinfo.pDatatype);
    // Pointer equality shows the spooler wrote straight from the caller's buffer.
    EXPECT_EQ(static_cast<const void*>(achData), s_pvWritten);
}

TEST(LibraryPrint, UnknownPrinterAndBadArgumentsFail)
{
    COsFile osfile;
    const char achData[] = "data";
    // This goes through the real spooler, which has no printer by this name. A null printer or
    // null data also fails.
    EXPECT_EQ(OS_STS_FAILURE, osfile.PrintRaw("osservices no such printer", achData, 4));
    EXPECT_EQ(OS_STS_FAILURE, osfile.PrintRaw(nullptr, achData, 4));
    EXPECT_EQ(OS_STS_FAILURE, osfile.PrintRaw("osservices no such printer", nullptr, 4));
}
