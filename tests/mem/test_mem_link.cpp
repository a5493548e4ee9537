// Shared blocks between processes: page-file blocks found through the link
// document their creator writes, files mapped by both sides, and documents
// that do not describe a block this process may use.
#include "test_mem_shared.h"

#include <cstring>
#include <iomanip>
#include <sstream>

using memtest::FileSizeOf;
using memtest::ItemOf;
using memtest::NoHandleOpen;
using memtest::ReadWholeFile;
using memtest::SettingsOf;
using memtest::WriteWholeFile;

namespace
{
// A pointer as the Windows runtime prints "%p": every hexadecimal digit of the width, upper case.
std::string PointerText(uint64_t a_u64Value)
{
    std::ostringstream os;
    // Pads to twice the pointer size in hex digits: on a 64-bit build 0x1A4 becomes
    // 00000000000001A4, on a 32-bit build 000001A4, as the creator's document must show it.
    os << std::hex << std::uppercase << std::setfill('0') << std::setw(static_cast<int>(2 * sizeof(void*))) << a_u64Value;
    return os.str();
}

// Builds the link text with the exact tabs and newlines the creator writes; pid and handle come in
// as text, so cases can add prefixes or bad digits, while documents missing an element are spelt
// out by hand.
std::string LinkDocument(const std::string& a_strPid, const std::string& a_strHandle, const std::string& a_strMaxSize)
{
    return "<osmem>\n\t<pid>" + a_strPid + "</pid>\t<maphandle>" + a_strHandle + "</maphandle>\n<maxsize>" +
           a_strMaxSize + "</maxsize></osmem>\n";
}

// m_bOpened is true only when the helper started and exited with 0; m_strOutput serves both for
// matching and as the failure message.
struct HelperRun
{
    bool m_bOpened;
    std::string m_strOutput;
};

// The helper opens the block of the file, reports what it saw and writes a reply at offset 100.
HelperRun OpenInHelper(const std::string& a_strFile, const char* a_szReply)
{
    // Path and file are quoted as they may hold spaces; the reply is not, so under the usual
    // command-line splitting a reply with a space would arrive as several arguments.
    std::string strCommand = "\"" + ostest::SiblingProgram("shmem_helper.exe") + "\" open \"" + a_strFile + "\" " +
                             a_szReply;
    ostest::ProcessResult result = ostest::RunProcess(strCommand);
    return {result.m_bStarted && result.m_dwExitCode == 0, result.m_strOutput};
}

class MemLink : public ::testing::Test
{
protected:
    char* Create(const std::string& a_strFile, uint32_t a_u32Size, uint8_t a_u8Flags)
    {
        return static_cast<char*>(m_osmem.OsMemSharedAlloc(OS_SHAREDALLOC_CREATESHARED, a_strFile.c_str(), a_u32Size, 0,
                                                           static_cast<int32_t>(a_u32Size), OS_SHAREDLOCK_NONE,
                                                           a_u8Flags, OS_HERE));
    }
    char* Open(const std::string& a_strFile, uint8_t a_u8Flags = 0)
    {
        // Size 0 and view -1 leave both to the existing block or file.
        return static_cast<char*>(m_osmem.OsMemSharedAlloc(OS_SHAREDALLOC_OPEN, a_strFile.c_str(), 0, 0, -1,
                                                           OS_SHAREDLOCK_NONE, a_u8Flags, OS_HERE));
    }
    void Free(void* a_pv) { m_osmem.OsMemFree(a_pv, OS_HERE, OS_LOG_MEMORY, true); }

    ostest::TempFolder m_folder;
    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
    // Must stay below m_osmem: members initialise in declaration order and this reads it.
    const uint32_t m_u32Granularity = m_osmem.OsMemGetGranularity();
};
}  // namespace

TEST_F(MemLink, AnotherProcessReachesThePageFileBlockThroughTheLinkDocument)
{
    // Set before Create, so the block goes through the page file and the named file gets only the
    // link document.
    m_osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPPAGEFILEASNEEDED);
    std::string strFile = m_folder.Join("linked.blk");
    char* pch = Create(strFile, 1000, 0);
    ASSERT_NE(nullptr, pch);
    strcpy(pch, "from the creator");

    // The file holds exactly the document and one zero byte, which other processes read.
    const OsMemItem* posmemitem = ItemOf(m_osmem, pch);
    ASSERT_NE(nullptr, posmemitem);
    std::string strExpected =
        LinkDocument(PointerText(GetCurrentProcessId()),
                     PointerText(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(posmemitem->m_hMap))), "1000");
    // Pid and mapping handle in padded hex, the size in decimal, then one zero byte after the
    // text.
    EXPECT_EQ(strExpected + std::string(1, '\0'), ReadWholeFile(strFile));
    EXPECT_EQ(1000u, SettingsOf(m_osmem, pch).m_sizetSize);

    HelperRun run = OpenInHelper(strFile, "from-the-helper");
    ASSERT_TRUE(run.m_bOpened) << run.m_strOutput;
    // The helper is another process, yet it reports the creator's size of 1000 and its text, found
    // through the document.
    EXPECT_NE(std::string::npos, run.m_strOutput.find("size=1000 view=1000 text=from the creator")) << run.m_strOutput;
    // The reply it wrote at offset 100 shows in this process's pointer: both see the same memory.
    EXPECT_STREQ("from-the-helper", pch + 100);
    // The data lives in the page file, not in the file.
    EXPECT_EQ(std::string::npos, ReadWholeFile(strFile).find("from the creator"));

    Free(pch);
    EXPECT_FALSE(ostest::PathExists(strFile));
}

TEST_F(MemLink, WithoutThePageFileBothProcessesMapTheFileItself)
{
    m_osmem.OsMemSetSharedMode(OS_SHAREDMODE_MAPPAGEFILEASNEEDED);
    std::string strFile = m_folder.Join("direct.blk");
    // OS_SHAREDFLAG_NOPAGEFILE overrides the page-file mode, so the named file itself is mapped.
    char* pch = Create(strFile, 2128, OS_SHAREDFLAG_NOPAGEFILE);
    ASSERT_NE(nullptr, pch);
    // The 2128 requested bytes are expected to take the file to exactly one granule.
    EXPECT_EQ(m_u32Granularity, FileSizeOf(strFile));
    strcpy(pch, "in the file");
    ASSERT_EQ(OS_STS_SUCCESS, m_osmem.OsMemFlush(pch));
    EXPECT_EQ(0, ReadWholeFile(strFile).compare(0, 11, "in the file"));

    HelperRun run = OpenInHelper(strFile, "reply");
    ASSERT_TRUE(run.m_bOpened) << run.m_strOutput;
    std::ostringstream osExpected;
    // The helper takes the file as it is: a granule for size and view, not 2128.
    osExpected << "size=" << m_u32Granularity << " view=" << m_u32Granularity << " text=in the file";
    EXPECT_NE(std::string::npos, run.m_strOutput.find(osExpected.str())) << run.m_strOutput;
    EXPECT_STREQ("reply", pch + 100);

    // Created to be shared: the file goes with the creator's release.
    Free(pch);
    EXPECT_FALSE(ostest::PathExists(strFile));
}

TEST_F(MemLink, TheLinkFileGoesWithTheProcessThatHeldTheBlock)
{
    std::string strFile = m_folder.Join("gone.blk");
    // The helper creates a block at this path and exits; its exit is expected to take the link
    // file away, so a later open finds nothing.
    ostest::ProcessResult result =
        ostest::RunProcess("\"" + ostest::SiblingProgram("shmem_helper.exe") + "\" create-exit \"" + strFile + "\"");
    ASSERT_EQ(0u, result.m_dwExitCode) << result.m_strOutput;
    EXPECT_NE(std::string::npos, result.m_strOutput.find("created"));
    EXPECT_FALSE(ostest::PathExists(strFile));
    EXPECT_EQ(nullptr, Open(strFile));
}

TEST_F(MemLink, DocumentsAreCheckedBeforeTheirBlockIsUsed)
{
    // A real page-file mapping of this process that documents can name.
    HANDLE hmap = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, m_u32Granularity, nullptr);
    ASSERT_NE(nullptr, hmap);
    // Length 0 maps the whole mapping; the marker written here shows only through an accepted
    // document.
    void* pvOwn = MapViewOfFile(hmap, FILE_MAP_WRITE, 0, 0, 0);
    ASSERT_NE(nullptr, pvOwn);
    strcpy(static_cast<char*>(pvOwn), "own block");
    // A live handle of this process that is not a mapping, for the case that names it.
    HANDLE hfile = CreateFileA(m_folder.Join("notamapping.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hfile);

    const std::string strPid = PointerText(GetCurrentProcessId());
    const std::string strMap = PointerText(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hmap)));
    const std::string strNotMap = PointerText(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hfile)));
    std::ostringstream osTooLarge;
    // Four granules, more than the one-granule mapping holds.
    osTooLarge << 4 * m_u32Granularity;
    // Only the first two documents are usable, the second with 0x and 0X prefixes; the others drop
    // an element, give a zero or non-hex pid, an empty handle or a zero size, or name no process,
    // no mapping, or one too small even with OS_SHAREDFLAG_MAPALL.
    const struct
    {
        std::string m_strDoc;
        uint8_t m_u8Flags;
        bool m_bUsable;
    } acases[] = {
        {LinkDocument(strPid, strMap, "100"), 0, true},
        {LinkDocument("0x" + strPid, "0X" + strMap, "100"), OS_SHAREDFLAG_MAPALL, true},
        {"<osmem>\n\t<maphandle>" + strMap + "</maphandle>\n<maxsize>100</maxsize></osmem>\n", 0, false},
        {LinkDocument("0", strMap, "100"), 0, false},
        {LinkDocument("zz", strMap, "100"), 0, false},
        {LinkDocument(strPid, "", "100"), 0, false},
        {"<osmem>\n\t<pid>" + strPid + "</pid>\n<maxsize>100</maxsize></osmem>\n", 0, false},
        {LinkDocument(strPid, strMap, "0"), 0, false},
        {"<osmem>\n\t<pid>" + strPid + "</pid>\t<maphandle>" + strMap + "</maphandle>\n</osmem>\n", 0, false},
        {LinkDocument("FFFFFFF0", strMap, "100"), 0, false},            // no such process
        {LinkDocument(strPid, strNotMap, "100"), 0, false},             // a handle that is no mapping
        {LinkDocument(strPid, "7FFFFFF0", "100"), 0, false},            // no such handle
        {LinkDocument(strPid, strMap, osTooLarge.str()), 0, false},     // more than the mapping has
        {LinkDocument(strPid, strMap, osTooLarge.str()), OS_SHAREDFLAG_MAPALL, false},
    };
    std::string strFile = m_folder.Join("forged.blk");
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_strDoc);
        // Written as the creator writes it, with one trailing zero byte, over the same path each
        // round.
        WriteWholeFile(strFile, c.m_strDoc + std::string(1, '\0'));
        const memtest::Counters before = memtest::CountersOf(m_osmem);
        char* pch = Open(strFile, c.m_u8Flags);
        EXPECT_EQ(c.m_bUsable, pch != nullptr);
        if (pch)
        {
            EXPECT_STREQ("own block", pch);
            // Size and view both come from the document's 100, not the mapping's granule.
            EXPECT_EQ(100u, SettingsOf(m_osmem, pch).m_sizetSize);
            EXPECT_EQ(100u, SettingsOf(m_osmem, pch).m_sizetView);
            Free(pch);
        }
        // Accepted or refused, each case leaves the byte count, the tracking slots and the file's
        // handles as they were.
        EXPECT_EQ(before.m_u32Bytes, memtest::CountersOf(m_osmem).m_u32Bytes);
        EXPECT_EQ(0, memtest::SlotsInUse(m_osmem));
        EXPECT_TRUE(NoHandleOpen(strFile));
    }
    CloseHandle(hfile);
    UnmapViewOfFile(pvOwn);
    CloseHandle(hmap);
}

TEST_F(MemLink, ASmallFileIsTakenForADocumentOnlyWhenItIsOne)
{
    std::string strFile = m_folder.Join("small.txt");
    WriteWholeFile(strFile, "<osmam> not a link");
    // Text that is not a link document is mapped as plain bytes whether probing is on, the open is
    // read-only, or probing is off.
    for (uint8_t u8Flags : {static_cast<uint8_t>(0), OS_SHAREDFLAG_READONLY, OS_SHAREDFLAG_NOLINKPROBE})
    {
        char* pch = Open(strFile, u8Flags);
        ASSERT_NE(nullptr, pch) << int(u8Flags);
        EXPECT_EQ(0, memcmp(pch, "<osmam> not a link", 18));
        EXPECT_EQ(18u, SettingsOf(m_osmem, pch).m_sizetSize);
        Free(pch);
    }
    // A document whose process is gone is refused, unless documents are not looked for.
    WriteWholeFile(strFile, LinkDocument("FFFFFFF0", "4", "100") + std::string(1, '\0'));
    // Read as a document, this names a process that does not exist, so it is refused.
    EXPECT_EQ(nullptr, Open(strFile));
    char* pch = Open(strFile, OS_SHAREDFLAG_NOLINKPROBE);
    ASSERT_NE(nullptr, pch);
    // With OS_SHAREDFLAG_NOLINKPROBE the same bytes are mapped as they stand.
    EXPECT_EQ(0, memcmp(pch, "<osmem>", 7));
    Free(pch);
    EXPECT_TRUE(NoHandleOpen(strFile));
}
