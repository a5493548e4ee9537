// COsFileImpl: open, close, reads and writes, size, position, times.
#include "os_cosfile_impl.h"
#include "os_cosfile_internal.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
bool InRange(int32_t a_lValue)
{
    return a_lValue >= 1 && a_lValue <= 4;
}

DWORD Disposition(int32_t a_eosfileopen)
{
    static const DWORD s_adw[] = {CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS};
    return s_adw[a_eosfileopen - 1];
}

DWORD Access(int32_t a_eosfileaccess)
{
    static const DWORD s_adw[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, 0};
    return s_adw[a_eosfileaccess - 1];
}

// Every open that lets others in also lets a whole-file writer replace the
// file (delete sharing): the library rewrites lasting files by renaming a new
// version over them, and an open without it made such a rename fail, or this
// open fail while the rename ran. An exclusive open stays exclusive.
DWORD Share(int32_t a_eosfileshare)
{
    static const DWORD s_adw[] = {0, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    return s_adw[a_eosfileshare - 1];
}

}  // namespace

COsFileImpl::COsFileImpl()
    : m_u32PrintfBufferSize(OS_FILE_PRINTFBUFFERSIZE),
      m_pszPrintfBuffer(nullptr)
{
    m_szFilename[0] = 0;
    memset(m_aoslock, 0, sizeof(m_aoslock));
}

COsFileImpl::~COsFileImpl()
{
    Close();
}

bool COsFileImpl::NeedOpenFile() const
{
    if (IsOpen()) return false;
    OSLOG(OS_LOG_ERROR, "Need to open a file first...");
    return true;
}

EOSSTS COsFileImpl::Open(const char* a_szFilename, int32_t a_eosfileopen, int32_t a_eosfileaccess,
                         int32_t a_eosfileshare)
{
    if (!a_szFilename)
    {
        OSLOG(OS_LOG_ERROR, "a_szFilename is NULL...");
        return OS_STS_BADARGUMENT;
    }
    if (!InRange(a_eosfileopen))
    {
        OSLOG(OS_LOG_ERROR, "a_eosfileopen is bad...");
        return OS_STS_BADARGUMENT;
    }
    if (!InRange(a_eosfileaccess))
    {
        OSLOG(OS_LOG_ERROR, "a_eosfileaccess is bad...");
        return OS_STS_BADARGUMENT;
    }
    if (!InRange(a_eosfileshare))
    {
        OSLOG(OS_LOG_ERROR, "a_eosfileshare is bad...");
        return OS_STS_BADARGUMENT;
    }
    // A second open on the same object gives up the first file rather than leaking its handle.
    Close();

    SetLastError(0);
    EOSSTS sts = OS_STS_SUCCESS;
    wchar_t wszName[OS_PATH_SIZE];
    if (!OsFilePathFits(a_szFilename))
    {
        // Past the system's limit: refused as it is, never opened under a cut name.
        sts = OS_STS_BADARGUMENT;
    }
    else if (!OsFileToWide(a_szFilename, wszName))
    {
        sts = OS_STS_NOTFOUND;
    }
    else
    {
        DWORD dwFlags = FILE_ATTRIBUTE_NORMAL;
        if (a_eosfileopen == OS_FILEOPEN_CREATETEMPORARY) dwFlags |= FILE_FLAG_DELETE_ON_CLOSE;
        m_hFile.Reset(CreateFileW(wszName, Access(a_eosfileaccess), Share(a_eosfileshare), nullptr,
                                  Disposition(a_eosfileopen), dwFlags, nullptr));
        if (!m_hFile.IsValid()) sts = OsStatusFromSystemError(GetLastError());
    }
    if (sts != OS_STS_SUCCESS) SetLastError(0);
    SStrNcpy(m_szFilename, sizeof(m_szFilename), a_szFilename, sizeof(m_szFilename) - 1);
    return sts;
}

EOSSTS COsFileImpl::Close()
{
    // The system drops a handle's locks when it is closed; the table goes with
    // them, so that a later open never answers for a range it no longer holds.
    ReleaseLocks();
    m_hFile.Reset();
    ReleasePrintfBuffer();
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::Read(void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Read)
{
    if (NeedOpenFile()) return OS_STS_BADARGUMENT;
    if (!a_pBuffer)
    {
        OSLOG(OS_LOG_ERROR, "a_pBuffer is NULL...");
        return OS_STS_BADARGUMENT;
    }
    DWORD dwRead = 0;
    BOOL bOk = ReadFile(m_hFile.Get(), a_pBuffer, a_u32Bytes, &dwRead, nullptr);
    if (a_pu32Read) *a_pu32Read = dwRead;
    return bOk ? OS_STS_SUCCESS : OS_STS_FAILURE;
}

EOSSTS COsFileImpl::Write(const void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Written)
{
    if (NeedOpenFile()) return OS_STS_BADARGUMENT;
    if (!a_pBuffer)
    {
        OSLOG(OS_LOG_ERROR, "a_pBuffer is NULL...");
        return OS_STS_BADARGUMENT;
    }
    DWORD dwWritten = 0;
    BOOL bOk = WriteFile(m_hFile.Get(), a_pBuffer, a_u32Bytes, &dwWritten, nullptr);
    if (a_pu32Written) *a_pu32Written = dwWritten;
    return bOk ? OS_STS_SUCCESS : OS_STS_FAILURE;
}

EOSSTS COsFileImpl::GetSize(uint32_t* a_psizetBytes)
{
    if (NeedOpenFile()) return OS_STS_BADARGUMENT;
    if (!a_psizetBytes)
    {
        OSLOG(OS_LOG_ERROR, "a_psizetBytes is NULL...");
        return OS_STS_BADARGUMENT;
    }
    *a_psizetBytes = GetFileSize(m_hFile.Get(), nullptr);
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::GetName(char* a_szName, int32_t a_lCapacity)
{
    if (!IsOpen())
    {
        OSLOG(OS_LOG_ERROR, "file must be open to get the name...");
        return OS_STS_FAILURE;
    }
    if (!a_szName)
    {
        OSLOG(OS_LOG_WARNING, "a_szName is null...");
        return OS_STS_FAILURE;
    }
    SStrCpy(a_szName, a_lCapacity, m_szFilename);
    // A cut name names another file.
    return a_lCapacity > 0 && strlen(m_szFilename) < static_cast<size_t>(a_lCapacity) ? OS_STS_SUCCESS
                                                                                        : OS_STS_NOMEMORY;
}

EOSSTS COsFileImpl::GetPosition(uint32_t* a_psizetBytes)
{
    if (NeedOpenFile()) return OS_STS_BADARGUMENT;
    if (!a_psizetBytes)
    {
        OSLOG(OS_LOG_ERROR, "a_psizetBytes is NULL...");
        return OS_STS_BADARGUMENT;
    }
    *a_psizetBytes = SetFilePointer(m_hFile.Get(), 0, nullptr, FILE_CURRENT);
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::SetPosition(int32_t a_eosfilepointer, int32_t a_lDistance)
{
    if (NeedOpenFile()) return OS_STS_BADARGUMENT;
    static const DWORD s_adwMethod[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    if (a_eosfilepointer < OS_FILEPOINTER_BEGIN || a_eosfilepointer > OS_FILEPOINTER_END)
    {
        OSLOG(OS_LOG_ERROR, "a_eosfilepointer is bad...");
        return OS_STS_BADARGUMENT;
    }
    SetFilePointer(m_hFile.Get(), a_lDistance, nullptr, s_adwMethod[a_eosfilepointer - 1]);
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::SetEnd()
{
    if (NeedOpenFile()) return OS_STS_BADARGUMENT;
    SetEndOfFile(m_hFile.Get());
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::Flush()
{
    if (NeedOpenFile()) return OS_STS_BADARGUMENT;
    FlushFileBuffers(m_hFile.Get());
    return OS_STS_SUCCESS;
}

// Without an open file the system has no times to give: that is a failure.
EOSSTS COsFileImpl::GetTimes(OsTimeRecord* a_ptimerecordAccess, OsTimeRecord* a_ptimerecordWrite)
{
    FILETIME ftAccess;
    FILETIME ftWrite;
    if (!GetFileTime(m_hFile.Get(), nullptr, &ftAccess, &ftWrite)) return OS_STS_FAILURE;
    if (a_ptimerecordAccess) OsTimeFromFileTime(ftAccess, a_ptimerecordAccess);
    if (a_ptimerecordWrite) OsTimeFromFileTime(ftWrite, a_ptimerecordWrite);
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::SetTimes(const OsTimeRecord* a_ptimerecordAccess, const OsTimeRecord* a_ptimerecordWrite)
{
    FILETIME ftAccess;
    FILETIME ftWrite;
    bool bAccess = a_ptimerecordAccess && OsTimeToFileTime(*a_ptimerecordAccess, &ftAccess);
    bool bWrite = a_ptimerecordWrite && OsTimeToFileTime(*a_ptimerecordWrite, &ftWrite);
    if (!SetFileTime(m_hFile.Get(), nullptr, bAccess ? &ftAccess : nullptr, bWrite ? &ftWrite : nullptr))
        return OS_STS_FAILURE;
    return OS_STS_SUCCESS;
}
