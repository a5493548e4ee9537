// The system calls with which the library creates the files that other
// processes read (the open, the byte lock, the size, the mappings, the view,
// the flush, the rename into place), behind this test program's import table:
// a test watches them, makes one fail, or stops the process inside one. The
// library's code runs unchanged.
#pragma once

namespace ostest
{
// Told about each watched call, by the name it is imported under: before it
// is made (a_bAfter false) and once it has returned (true). Returning true
// before the call makes it fail without being made; the observer then sets
// the thread's last error as the system would.
using FileCallObserver = bool (*)(const char* a_szCall, bool a_bAfter);

// Points the import entries of CreateFileW, LockFile, GetFileSizeEx,
// SetFilePointerEx, SetEndOfFile, CreateFileMappingW, MapViewOfFile,
// FlushViewOfFile and SetFileInformationByHandle at versions that report to
// a_pfnObserver. Once per process.
void WatchFileCalls(FileCallObserver a_pfnObserver);
}  // namespace ostest
