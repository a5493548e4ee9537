// Libraries, printing and sounds beyond the file object: whether a library
// file exists, the process-wide sound library, and the raw print job that
// COsFile::PrintRaw runs through the print spooler's entry points.
#pragma once

#include "os_cosbase.h"

#include <winspool.h>

// True when a_szFilename + ".dll" exists; a relative name is taken relative to
// the current directory. The name comes without its extension.
bool OsFileLibraryExists(const char* a_szFilename);

// Frees the sound library that PlaySoundFile keeps loaded for the process
// (the services' stop calls it); the next PlaySoundFile loads it again.
void ReleaseSoundLibrary();

// The full path of a library in the system folder; false when it does not fit.
// System libraries are always loaded from there, never through the search path.
bool OsFileSystemLibraryPath(const wchar_t* a_wszName, wchar_t (&a_wszPath)[OS_PATH_SIZE]);

// The spooler entry points a raw print job drives.
struct OsFileSpooler
{
    BOOL(WINAPI* m_pfnOpenPrinterA)(LPSTR, LPHANDLE, LPPRINTER_DEFAULTSA);
    DWORD(WINAPI* m_pfnStartDocPrinterA)(HANDLE, DWORD, LPBYTE);
    BOOL(WINAPI* m_pfnStartPagePrinter)(HANDLE);
    BOOL(WINAPI* m_pfnWritePrinter)(HANDLE, LPVOID, DWORD, LPDWORD);
    BOOL(WINAPI* m_pfnEndPagePrinter)(HANDLE);
    BOOL(WINAPI* m_pfnEndDocPrinter)(HANDLE);
    BOOL(WINAPI* m_pfnClosePrinter)(HANDLE);
};

// One raw document of one page holding a_pData: 0 when the printer took every
// byte, 1 otherwise. A failing step ends the page, the document and the
// printer as far as they were begun.
EOSSTS OsFilePrintRawThrough(const OsFileSpooler& a_osfilespooler, const char* a_szPrinter, const void* a_pData,
                             uint32_t a_u32Bytes);
