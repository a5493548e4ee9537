// COsFileImpl: the state of one file object.
#pragma once

#include "os_cosfile_object.h"
#include "os_coshandle.h"

// One range this object holds locked: the byte offset where it starts and its length.
struct OsFileLockSlot
{
    uint32_t m_sizetOffset;
    uint32_t m_sizetRegion;   // 0: the slot is free
};

// Holds at most one open file at a time: Open closes any earlier file first, and Close, also run
// by the destructor, releases the handle, the lock table and the printf buffer. Copying is deleted
// because the object owns these.
class COsFileImpl
{
public:
    COsFileImpl();
    ~COsFileImpl();
    COsFileImpl(const COsFileImpl&) = delete;
    COsFileImpl& operator=(const COsFileImpl&) = delete;

    // Each of the three modes must lie in 1 to 4, or nothing is opened. The name is stored even
    // when the open fails. For example, access 3 asks for read and write, and share 1 opens the
    // file exclusively.
    EOSSTS Open(const char* a_szFilename, int32_t a_eosfileopen, int32_t a_eosfileaccess, int32_t a_eosfileshare);
    // Most calls check this through NeedOpenFile. GetTimes and SetTimes do not, and fail through
    // the system call instead.
    bool IsOpen() const { return m_hFile.IsValid(); }
    EOSSTS Close();
    EOSSTS Read(void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Read);
    EOSSTS Write(const void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Written);
    EOSSTS GetSize(uint32_t* a_psizetBytes);
    EOSSTS GetName(char* a_szName, int32_t a_lCapacity);
    EOSSTS GetPosition(uint32_t* a_psizetBytes);
    EOSSTS SetPosition(int32_t a_eosfilepointer, int32_t a_lDistance);
    EOSSTS SetEnd();
    EOSSTS Flush();
    EOSSTS GetTimes(OsTimeRecord* a_ptimerecordAccess, OsTimeRecord* a_ptimerecordWrite);
    EOSSTS SetTimes(const OsTimeRecord* a_ptimerecordAccess, const OsTimeRecord* a_ptimerecordWrite);
    EOSSTS LockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion, int32_t a_lWaitMs);
    EOSSTS UnlockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    EOSSTS TestRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    int32_t SetPrintfBufferSize(int32_t a_lBytes);
    int32_t VPrintf(const char* a_szFormat, va_list a_valist);
    EOSSTS OpenLibrary(const char* a_szLibrary, int32_t a_eosfileopen, const char* a_szAlternate);
    void CloseLibrary();
    bool IsLibraryOpen() const { return m_hLibrary.IsValid(); }
    void* GetProcedure(const char* a_szProcedure, HMODULE a_hModule, int32_t a_eosfileprocedure);
    EOSSTS PrintRaw(const char* a_szPrinter, const void* a_pData, uint32_t a_u32Bytes);
    EOSSTS PlaySoundFile(const char* a_szSoundName);

    char m_szFilename[OS_PATH_UTF8_SIZE];   // any name within the path limit, whole
    // Zeroed by the constructor, and emptied by Close through ReleaseLocks.
    OsFileLockSlot m_aoslock[OS_FILE_LOCKSLOTS];
    uint32_t m_u32PrintfBufferSize;
    // Null until a printf call needs it, and freed again by Close.
    char* m_pszPrintfBuffer;
    OsHandle<OsFileHandleTraits> m_hFile;
    // A library this object loaded (owned: released by it) or found (borrowed).
    OsHandleOwnedOrBorrowed<OsLibraryTraits> m_hLibrary;

private:
    // The sense is inverted: it returns true, and logs an error, when no file is open.
    bool NeedOpenFile() const;
    OsFileLockSlot* FindSlot(uint32_t a_sizetOffset, uint32_t a_sizetRegion);
    void ReleaseLocks();
    void ReleasePrintfBuffer();
    EOSSTS LoadOwnLibrary(const char* a_szLibrary, bool a_bAlternate);
    EOSSTS FindLoadedLibrary(const char* a_szLibrary);
};
