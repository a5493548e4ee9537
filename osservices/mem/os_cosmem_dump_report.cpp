// The text sections of the memory report: title and system figures, the
// largest free and used ranges, and the key to the page map.
#include "os_cosmem_dump.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstdarg>
#include <cstring>

namespace
{
// The report's figures are decimal megabytes.
double Megabytes(uint64_t a_u64Bytes)
{
    // Divides by 1,000,000, not 1,048,576, so 1,500,000,000 bytes prints as 1500.000 MB.
    return static_cast<double>(a_u64Bytes) / 1000000.0;
}

void* AsPointer(uint64_t a_u64Address)
{
    // %p takes a pointer, so each stored 64-bit address is passed back through uintptr_t before
    // printing.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(a_u64Address));
}

// The chunk tables are kept in ascending size by OsMemOfferChunk, with the smallest kept range at
// index 0. Slots never filled stay zero and print as a null range of 0.000 MB when fewer than 16
// ranges were found.
void WriteChunkList(COsMemReportFile& a_report, const char* a_szTitle, const OsMemChunk (&a_aoschunk)[OS_MEM_CHUNKS])
{
    a_report.Text(a_szTitle);
    // Walking from the last slot down prints the largest range first.
    for (int32_t l = OS_MEM_CHUNKS - 1; l >= 0; --l)
    {
        const OsMemChunk& oschunk = a_aoschunk[l];
        a_report.Format("  %p:%p %12.3f MB\r\n", AsPointer(oschunk.m_u64Start), AsPointer(oschunk.m_u64End),
                        Megabytes(oschunk.m_u64Size));
    }
    a_report.Text("\r\n");
}
}  // namespace

void COsMemReportFile::Text(const char* a_szText)
{
    // Only the text's bytes are written, never its terminating zero; the length comes from strlen.
    m_file.Write(a_szText, static_cast<uint32_t>(strlen(a_szText)));
}

void COsMemReportFile::Format(const char* a_szFormat, ...)
{
    // Each formatted piece goes through this 1024-byte line, which is why the summary formats the
    // two paths apart from its figures.
    char szLine[1024];
    va_list args;
    va_start(args, a_szFormat);
    SStrVprintf(szLine, sizeof(szLine), a_szFormat, args);
    va_end(args);
    Text(szLine);
}

void COsMemReportFile::Rule()
{
    Text("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n");
}

void OsMemWriteSummary(COsMemReportFile& a_report, const OsMemSnapshot& a_snapshot, const OsTimeRecord& a_timerecord,
                       const char* a_szApplication, const char* a_szModule)
{
    char szTime[64];
    SStrPrintf(szTime, sizeof(szTime), "%04d/%02d/%02d %02d:%02d:%02d.%03d", a_timerecord.m_u16Year,
               a_timerecord.m_u16Month, a_timerecord.m_u16Day, a_timerecord.m_u16Hour, a_timerecord.m_u16Minute,
               a_timerecord.m_u16Second, a_timerecord.m_u16Millisecond);
    // The timestamp is zero-padded to fixed width, with three digits of milliseconds.
    a_report.Format("ORB Memory Dump (%s)\r\n\r\n", szTime);

    // Two formats, so that two long paths cannot push the figures out of one line buffer.
    a_report.Format("Application:          %s\r\nModule:               %s\r\n\r\n", a_szApplication, a_szModule);
    const MEMORYSTATUSEX& status = a_snapshot.m_memorystatus;
    // Bytes is the resident page count times OS_MEM_PAGESIZE. Pages is the same count printed as
    // an int, next to the numbers of free and used ranges the analysis counted.
    a_report.Format("Memory Load:          %d%% in use\r\n"
                    "Total Physical:   %12.3f MB\r\nTotal Virtual:    %12.3f MB\r\nTotal Pagefile:   %12.3f MB\r\n"
                    "Avail Physical:   %12.3f MB\r\nAvail Virtual:    %12.3f MB\r\nAvail Pagefile:   %12.3f MB\r\n"
                    "Avail Extended:   %12.3f MB\r\n\r\nBytes:            %12.3f MB\r\nPages:            %12d\r\n"
                    "Free Chunks:      %12d\r\nUsed Chunks:      %12d\r\n\r\n",
                    static_cast<int>(status.dwMemoryLoad), Megabytes(status.ullTotalPhys),
                    Megabytes(status.ullTotalVirtual), Megabytes(status.ullTotalPageFile),
                    Megabytes(status.ullAvailPhys), Megabytes(status.ullAvailVirtual),
                    Megabytes(status.ullAvailPageFile), Megabytes(status.ullAvailExtendedVirtual),
                    Megabytes(static_cast<uint64_t>(a_snapshot.m_sizetPages) * OS_MEM_PAGESIZE),
                    static_cast<int>(a_snapshot.m_sizetPages), static_cast<int>(a_snapshot.m_lFreeChunks),
                    static_cast<int>(a_snapshot.m_lUsedChunks));
}

void OsMemWriteChunks(COsMemReportFile& a_report, const OsMemSnapshot& a_snapshot)
{
    // Free ranges are written before used ones, each list under its own title.
    WriteChunkList(a_report, "Top 16 Largest Contiguous Free Chunks in User-Space:\r\n", a_snapshot.m_aoschunkFree);
    WriteChunkList(a_report, "Top 16 Largest Contiguous Used Chunks in User-Space:\r\n", a_snapshot.m_aoschunkUsed);
}

void OsMemWriteKey(COsMemReportFile& a_report)
{
    a_report.Text("\r\nKey\r\n");
    a_report.Rule();
    // These letters match the ones OsMemPageLetter takes from s_szPageLetters. '.' is the fill of
    // map slots with no resident page.
    a_report.Text("\r\nr - readonly          w - read/write       x - executable\r\n"
                  "c - copy-on-write     g - guard page       ? - not accessed\r\n"
                  ". - free              (uppercase means it's shared)\r\n\r\n");
}
