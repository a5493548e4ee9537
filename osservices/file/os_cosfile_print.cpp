// Raw printing: bytes sent as they are to a named printer through the print
// spooler, which is loaded from the system folder for each job.
#include "os_cosfile_impl.h"
#include "os_cosfile_library.h"
#include "os_coslocale.h"

namespace
{
// GetProcAddress answers with one generic function type; void (*)() is the
// type through which any function pointer may be converted without a warning.
template <class T>
void SetEntry(T* a_ppfn, FARPROC a_pfn)
{
    *a_ppfn = reinterpret_cast<T>(reinterpret_cast<void (*)()>(a_pfn));
}

bool FindSpoolerEntries(HMODULE a_hwinspool, OsFileSpooler* a_posfilespooler)
{
    static const char* const s_aszName[] = {"OpenPrinterA",   "StartDocPrinterA", "StartPagePrinter", "WritePrinter",
                                            "EndPagePrinter", "EndDocPrinter",    "ClosePrinter"};
    // The array and the loop take their size from the name table, and the indices below follow the
    // table's order.
    FARPROC apfn[sizeof(s_aszName) / sizeof(s_aszName[0])];
    for (size_t i = 0; i < sizeof(s_aszName) / sizeof(s_aszName[0]); ++i)
    {
        // Every entry is looked up before any is stored, so when one is missing the structure is
        // left unchanged.
        apfn[i] = GetProcAddress(a_hwinspool, s_aszName[i]);
        if (!apfn[i])
        {
            OSLOG(OS_LOG_ERROR, "GetProcAddress failed...<%s>", s_aszName[i]);
            return false;
        }
    }
    SetEntry(&a_posfilespooler->m_pfnOpenPrinterA, apfn[0]);
    SetEntry(&a_posfilespooler->m_pfnStartDocPrinterA, apfn[1]);
    SetEntry(&a_posfilespooler->m_pfnStartPagePrinter, apfn[2]);
    SetEntry(&a_posfilespooler->m_pfnWritePrinter, apfn[3]);
    SetEntry(&a_posfilespooler->m_pfnEndPagePrinter, apfn[4]);
    SetEntry(&a_posfilespooler->m_pfnEndDocPrinter, apfn[5]);
    SetEntry(&a_posfilespooler->m_pfnClosePrinter, apfn[6]);
    return true;
}

// Starts the document and its page, writes, and ends both. Whatever fails,
// every step begun is ended: a page that started is ended, the document is
// ended once it started.
bool WriteDocument(const OsFileSpooler& a_osfilespooler, HANDLE a_hprinter, const void* a_pData, uint32_t a_u32Bytes,
                   DWORD* a_pdwWritten)
{
    // The structure is zero-initialized so unset fields stay zero; the "RAW" data type has the
    // spooler pass the bytes on unchanged.
    DOC_INFO_1A docinfo = {};
    docinfo.pDocName = const_cast<char*>("My Document");
    docinfo.pOutputFile = nullptr;
    docinfo.pDatatype = const_cast<char*>("RAW");
    // Level 1 matches the DOC_INFO_1A structure passed.
    if (!a_osfilespooler.m_pfnStartDocPrinterA(a_hprinter, 1, reinterpret_cast<LPBYTE>(&docinfo)))
    {
        OSLOG(OS_LOG_ERROR, "StartDocPrinter failed...");
        return false;
    }
    bool bPage = a_osfilespooler.m_pfnStartPagePrinter(a_hprinter) != FALSE;
    if (!bPage) OSLOG(OS_LOG_ERROR, "StartPagePrinter failed...");
    bool bWritten =
        bPage && a_osfilespooler.m_pfnWritePrinter(a_hprinter, const_cast<void*>(a_pData), a_u32Bytes, a_pdwWritten);
    if (bPage && !bWritten) OSLOG(OS_LOG_ERROR, "WritePrinter failed...");
    // When no page started, bPageEnded is false, so a failed page start fails the whole result
    // even though the document is still ended.
    bool bPageEnded = bPage && a_osfilespooler.m_pfnEndPagePrinter(a_hprinter);
    bool bDocumentEnded = a_osfilespooler.m_pfnEndDocPrinter(a_hprinter) != FALSE;
    return bWritten && bPageEnded && bDocumentEnded;
}
}  // namespace

EOSSTS OsFilePrintRawThrough(const OsFileSpooler& a_osfilespooler, const char* a_szPrinter, const void* a_pData,
                             uint32_t a_u32Bytes)
{
    HANDLE hprinter = nullptr;
    // The null third argument opens the printer with default settings.
    if (!a_osfilespooler.m_pfnOpenPrinterA(const_cast<char*>(a_szPrinter), &hprinter, nullptr))
    {
        OSLOG(OS_LOG_ERROR, "OpenPrinter failed...<%s>", a_szPrinter);
        return OS_STS_FAILURE;
    }
    DWORD dwWritten = 0;
    bool bDone = WriteDocument(a_osfilespooler, hprinter, a_pData, a_u32Bytes, &dwWritten);
    // The printer is closed whatever the write did, before the byte count is judged.
    a_osfilespooler.m_pfnClosePrinter(hprinter);
    // A write that reports success but takes fewer bytes still fails: 100 bytes sent with 60 taken
    // is logged and returns OS_STS_FAILURE.
    if (bDone && dwWritten != a_u32Bytes)
    {
        OSLOG(OS_LOG_ERROR, "WritePrinter took %lu of %lu bytes...", static_cast<unsigned long>(dwWritten),
              static_cast<unsigned long>(a_u32Bytes));
    }
    return bDone && dwWritten == a_u32Bytes ? OS_STS_SUCCESS : OS_STS_FAILURE;
}

EOSSTS COsFileImpl::PrintRaw(const char* a_szPrinter, const void* a_pData, uint32_t a_u32Bytes)
{
    if (!a_szPrinter)
    {
        OSLOG(OS_LOG_ERROR, "a_szPrinter is NULL...");
        return OS_STS_FAILURE;
    }
    if (!a_pData)
    {
        OSLOG(OS_LOG_ERROR, "a_pData is NULL...");
        return OS_STS_FAILURE;
    }
    wchar_t wszPath[OS_PATH_SIZE];
    // LoadLibraryW is tried only when a full path into the system folder could be built; otherwise
    // the handle stays null.
    HMODULE hwinspool = OsFileSystemLibraryPath(L"winspool.drv", wszPath) ? LoadLibraryW(wszPath) : nullptr;
    if (!hwinspool)
    {
        char szPath[OS_PATH_SIZE] = "";
        COsLocale::CopyUtf8FromUnicode(szPath, sizeof(szPath), wszPath);
        OSLOG(OS_LOG_ERROR, "LoadLibrary failed...<%s>", szPath);
        // The last error is cleared, so the caller sees only the status.
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    OsFileSpooler osfilespooler;
    EOSSTS sts = FindSpoolerEntries(hwinspool, &osfilespooler)
                     ? OsFilePrintRawThrough(osfilespooler, a_szPrinter, a_pData, a_u32Bytes)
                     : OS_STS_FAILURE;
    // The library is freed only after the whole job, since the looked-up entries point into it.
    FreeLibrary(hwinspool);
    return sts;
}
