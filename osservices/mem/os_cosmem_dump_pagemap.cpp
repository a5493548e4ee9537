// The page map of the memory report: one line of 64 letters for every 256 KB
// of address space that holds a resident page.
#include "os_cosmem_dump.h"

#include <cstring>

namespace
{
// Letters by the entry's protection value (its lowest 5 bits): '?' not
// accessed, r read-only, w read/write, x executable, c copy-on-write, g guard.
const char s_szPageLetters[] = "?rxxwcxx?rxxwcxx?ggggggg?ggggggg";

// The attribute bit the system sets for a page that can be shared with other processes.
const ULONG_PTR OS_MEM_PAGESHARED = 0x100;

uint64_t PageOf(ULONG_PTR a_uptrEntry)
{
    return static_cast<uint64_t>(a_uptrEntry & ~static_cast<ULONG_PTR>(OS_MEM_PAGESIZE - 1));
}

uint64_t RegionOf(ULONG_PTR a_uptrEntry)
{
    return PageOf(a_uptrEntry) & ~static_cast<uint64_t>(OS_MEM_MAPREGION - 1);
}
}  // namespace

char OsMemPageLetter(ULONG_PTR a_uptrEntry)
{
    char chLetter = s_szPageLetters[a_uptrEntry & 0x1F];
    // Upper case marks a shared page. The protection bits (16 among them) and
    // the share count say nothing about it; the shared bit does.
    if (chLetter != '?' && (a_uptrEntry & OS_MEM_PAGESHARED)) chLetter = static_cast<char>(chLetter - 'a' + 'A');
    return chLetter;
}

void OsMemWritePageMap(COsMemReportFile& a_report, const OsMemSnapshot& a_snapshot)
{
    a_report.Text("Memory Dump\r\n");
    a_report.Rule();
    a_report.Text("\r\n");

    // The entries are sorted, so the regions come in address order; only those
    // holding a page are visited, which keeps a 64-bit address space quick.
    const ULONG_PTR* puptrEntry = a_snapshot.m_puptrEntry;
    size_t sizetAt = 0;
    bool bWritten = false;
    uint64_t u64Following = 0;   // the region right after the last one written
    while (puptrEntry && sizetAt < a_snapshot.m_sizetPages)
    {
        if (puptrEntry[sizetAt] == 0)
        {
            ++sizetAt;
            continue;
        }
        uint64_t u64Region = RegionOf(puptrEntry[sizetAt]);
        char szLine[OS_MEM_MAPREGION / OS_MEM_PAGESIZE + 1];
        memset(szLine, '.', sizeof(szLine) - 1);
        szLine[sizeof(szLine) - 1] = 0;
        for (; sizetAt < a_snapshot.m_sizetPages; ++sizetAt)
        {
            ULONG_PTR uptrEntry = puptrEntry[sizetAt];
            if (uptrEntry == 0) continue;
            if (RegionOf(uptrEntry) != u64Region) break;
            szLine[static_cast<size_t>((PageOf(uptrEntry) - u64Region) / OS_MEM_PAGESIZE)] = OsMemPageLetter(uptrEntry);
        }
        if (bWritten && u64Region != u64Following) a_report.Text("\r\n");
        a_report.Format("%p %s\r\n", reinterpret_cast<void*>(static_cast<uintptr_t>(u64Region)), szLine);
        bWritten = true;
        u64Following = u64Region + OS_MEM_MAPREGION;
    }
}
