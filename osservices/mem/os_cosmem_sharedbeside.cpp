// A link document appears under its name only whole. Written in place, the
// file would first be empty and then hold zeros until the document is copied
// in: a peer that opens the name in between takes the small file for an
// ordinary one and maps it as its block, and a creator that dies there leaves
// that state behind. So the document is written into a new file beside the
// name (opened as the name would be: shared, deleted when its last handle
// closes, so that a killed creator leaves nothing) and moved over the name
// once the block is mapped. Peers see the old file, or none, or the whole
// document.
#include "os_cosmem_shared.h"
#include "os_cosfile.h"
#include "os_coslocale.h"
#include "os_cosstring.h"


namespace
{
// How long a move over a name that another process holds open is retried: a
// peer reading the old document lets go at once; a live block's holder does not.
const int OS_MEM_PUBLISH_TRIES = 20;
const DWORD OS_MEM_PUBLISH_PAUSEMS = 10;

// The new file's name: the name followed by this process's and thread's
// identifiers, which no other writer uses and no peer opens.
bool BesideNames(const OsMemSharedCall& a_call, wchar_t (&a_wszName)[OS_PATH_SIZE],
                 wchar_t (&a_wszBeside)[OS_PATH_SIZE])
{
    return COsLocale::CopyStringFromUtf8(a_wszName, OS_PATH_SIZE, a_call.m_szName) &&
           SWcsPrintf(a_wszBeside, OS_PATH_SIZE, L"%ls.%lx.%lx~", a_wszName,
                      static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetCurrentThreadId())) > 0;
}

void LogCannotCreate(const OsMemSharedCall& a_call)
{
    OSLOG(OS_LOG_WARNING, "mem>>> CreateFile failed...<%s> %d", a_call.Name(), static_cast<int>(CREATE_ALWAYS));
}
}  // namespace

bool OsMemSharedOpenBeside(OsMemSharedCall& a_call)
{
    wchar_t wszName[OS_PATH_SIZE];
    wchar_t wszBeside[OS_PATH_SIZE];
    if (!BesideNames(a_call, wszName, wszBeside))
    {
        LogCannotCreate(a_call);
        return false;
    }
    // "Created" as the open of the name would have said: no file had the name.
    a_call.m_bCreated = GetFileAttributesW(wszName) == INVALID_FILE_ATTRIBUTES;
    SetLastError(0);
    a_call.m_hFile = CreateFileW(wszBeside, GENERIC_READ | GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (a_call.m_hFile == INVALID_HANDLE_VALUE)
    {
        LogCannotCreate(a_call);
        return false;
    }
    a_call.m_bBeside = true;
    return true;
}

bool OsMemSharedPublish(OsMemSharedCall& a_call)
{
    if (!a_call.m_bBeside) return true;
    // The file is renamed through the handle that will delete it: a rename by
    // path would leave the deletion bound to the old name on some systems.
    wchar_t wszName[OS_PATH_SIZE];
    wchar_t wszBeside[OS_PATH_SIZE];
    if (BesideNames(a_call, wszName, wszBeside))
    {
        for (int iTry = 0; iTry < OS_MEM_PUBLISH_TRIES; ++iTry)
        {
            if (OsFileRenameByHandle(a_call.m_hFile, wszName, false))
            {
                a_call.m_bBeside = false;
                return true;
            }
            DWORD dwError = GetLastError();
            if (dwError != ERROR_SHARING_VIOLATION && dwError != ERROR_ACCESS_DENIED) break;
            Sleep(OS_MEM_PUBLISH_PAUSEMS);
        }
    }
    // The name keeps what it had; closing the new file removes it.
    LogCannotCreate(a_call);
    return false;
}
