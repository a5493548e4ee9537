// The child process of a thread object: its start with the service-arguments
// document in its environment, and the tests, wait and kill that watch it.
//
// Paths and arguments are UTF-8, as everywhere in the library: the command
// line and the program's folder are converted to UTF-16 and the child is
// started through the wide interface, so that neither depends on the ANSI
// code page.
#include "os_costhread_internal.h"
#include "os_coslocale.h"
#include "os_cosmem.h"

#include <cstring>

namespace
{
wchar_t s_wszDesktop[] = L"WinSta0\\Default";

// The folder of the program: the child runs there. Empty when the path
// cannot be made absolute; the child then inherits the current folder.
void ProgramFolder(const char* a_szProgram, wchar_t (&a_wszFolder)[OS_PATH_SIZE])
{
    a_wszFolder[0] = 0;
    wchar_t wszProgram[OS_PATH_SIZE];
    if (!COsLocale::CopyStringFromUtf8(wszProgram, OS_PATH_SIZE, a_szProgram)) return;
    wchar_t* pwszFile = nullptr;
    DWORD dwLength = GetFullPathNameW(wszProgram, OS_PATH_SIZE, a_wszFolder, &pwszFile);
    if (dwLength == 0 || dwLength >= static_cast<DWORD>(OS_PATH_SIZE))
    {
        a_wszFolder[0] = 0;
        return;
    }
    if (pwszFile) *pwszFile = 0;
}
}  // namespace

// Closes the handles of the last child. The object owns them: a caller that
// kept the handle IsSpawnRunning gave out holds it only while the child runs.
void COsThreadImpl::ReleaseChild()
{
    OsThreadCloseHandle(pod.m_processinformation.hThread);
    OsThreadCloseHandle(pod.m_processinformation.hProcess);
    memset(&pod.m_processinformation, 0, sizeof(pod.m_processinformation));
    pod.m_hSpawn = nullptr;
}

namespace
{
// Gives a spawn's command-line block back to the memory manager at the end of Spawn.
class SpawnLineRelease
{
public:
    explicit SpawnLineRelease(char** a_ppszLine) : m_ppszLine(a_ppszLine) {}
    ~SpawnLineRelease()
    {
        if (*m_ppszLine && g_posmem) g_posmem->OsMemFree(*m_ppszLine, OS_HERE, OS_LOG_MEMORY, true);
        *m_ppszLine = nullptr;
    }
    SpawnLineRelease(const SpawnLineRelease&) = delete;
    SpawnLineRelease& operator=(const SpawnLineRelease&) = delete;

private:
    char** m_ppszLine;
};
}  // namespace

EOSSTS COsThreadImpl::Spawn(uint32_t a_u32Flags, const char* a_szProgram, const char* a_szArg0,
                            const char* const* a_aszArgs, int32_t a_lArgs)
{
    if (!a_szProgram)
    {
        OSLOG(OS_LOG_ERROR, "a_szProgram is NULL...");
        return OS_STS_FAILURE;
    }
    if (!a_szArg0)
    {
        OSLOG(OS_LOG_ERROR, "a_szArg0 is NULL...");
        return OS_STS_FAILURE;
    }
    if (IsSpawnRunning())
    {
        OSLOG(OS_LOG_ERROR, "This object already has something spawned...");
        return OS_STS_FAILURE;
    }

    if (pod.m_szCommandLine)
    {
        memset(pod.m_szCommandLine, 0, OS_SPAWN_COMMANDSIZE);
    }
    else if (g_posmem)
    {
        pod.m_szCommandLine =
            static_cast<char*>(g_posmem->OsMemAlloc(OS_SPAWN_COMMANDSIZE, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    }
    if (!pod.m_szCommandLine)
    {
        OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...<%s>", a_szProgram);
        pod.m_hSpawn = nullptr;
        return OS_STS_FAILURE;
    }
    // The line is needed only while the child starts (the child gets a copy):
    // its block goes before Spawn returns, so no tracked block outlives the
    // call and a leak check after a spawn finds nothing of ours.
    SpawnLineRelease release(&pod.m_szCommandLine);

    EOSSTS eossts = OsThreadBuildCommandLine(pod.m_szCommandLine, OS_SPAWN_COMMANDSIZE, a_szProgram, a_aszArgs,
                                             a_lArgs);
    if (eossts != OS_STS_SUCCESS)
    {
        // Refused rather than cut or mis-quoted: the child would get other arguments.
        OSLOG(OS_LOG_ERROR, "command line refused...%d <%s>", static_cast<int>(eossts), a_szProgram);
        OSLOG(OS_LOG_ERROR, "Failed to spawn...<%s>", a_szProgram);
        pod.m_hSpawn = nullptr;
        return OS_STS_FAILURE;
    }

    // One unit more than the narrow line can need: it always converts whole.
    wchar_t wszCommandLine[OS_SPAWN_COMMANDSIZE + 1];
    if (!COsLocale::CopyStringFromUtf8(wszCommandLine, OS_SPAWN_COMMANDSIZE + 1, pod.m_szCommandLine))
    {
        OSLOG(OS_LOG_ERROR, "Failed to spawn...<%s>", a_szProgram);
        pod.m_hSpawn = nullptr;
        return OS_STS_FAILURE;
    }
    wchar_t wszFolder[OS_PATH_SIZE];
    ProgramFolder(a_szProgram, wszFolder);

    ReleaseChild();
    memset(&pod.m_startupinfo, 0, sizeof(pod.m_startupinfo));
    pod.m_startupinfo.cb = sizeof(pod.m_startupinfo);
    pod.m_startupinfo.lpDesktop = s_wszDesktop;

    // The child reads the document at its own start.
    ExportServiceArguments();
    DWORD dwCreation = NORMAL_PRIORITY_CLASS | ((a_u32Flags & OS_SPAWN_NOWINDOW) ? CREATE_NO_WINDOW : 0);
    if (!CreateProcessW(nullptr, wszCommandLine, nullptr, nullptr, FALSE, dwCreation, nullptr,
                        wszFolder[0] ? wszFolder : nullptr, &pod.m_startupinfo, &pod.m_processinformation))
    {
        OSLOG(OS_LOG_ERROR, "Failed to spawn...<%s>", a_szProgram);
        memset(&pod.m_processinformation, 0, sizeof(pod.m_processinformation));
        pod.m_hSpawn = nullptr;
        return OS_STS_FAILURE;
    }
    pod.m_hSpawn = pod.m_processinformation.hProcess;
    return OS_STS_SUCCESS;
}

HANDLE COsThreadImpl::IsSpawnRunning()
{
    if (pod.m_hSpawn && OsThreadHandleBusy(pod.m_hSpawn)) return pod.m_hSpawn;
    pod.m_hSpawn = nullptr;
    return nullptr;
}

EOSSTS COsThreadImpl::GetSpawnExitCode(DWORD* a_pdwExitCode)
{
    if (!a_pdwExitCode) return OS_STS_BADARGUMENT;
    *a_pdwExitCode = 0;
    // The last child's handle stays open until the next Spawn or the object's end.
    HANDLE hprocess = pod.m_processinformation.hProcess;
    if (!hprocess) return OS_STS_FAILURE;
    if (WaitForSingleObject(hprocess, 0) == WAIT_TIMEOUT) return OS_STS_BUSY;
    return GetExitCodeProcess(hprocess, a_pdwExitCode) ? OS_STS_SUCCESS : OS_STS_FAILURE;
}

EOSSTS COsThreadImpl::WaitSpawn(DWORD a_dwMilliseconds)
{
    if (!pod.m_hSpawn) return OS_STS_SUCCESS;
    if (WaitForSingleObject(pod.m_hSpawn, a_dwMilliseconds) == WAIT_TIMEOUT) return OS_STS_TIMEOUT;
    pod.m_hSpawn = nullptr;
    return OS_STS_SUCCESS;
}

bool COsThreadImpl::IsSpawnBusy()
{
    return WaitSpawn(0) == OS_STS_TIMEOUT;
}

void COsThreadImpl::KillSpawn()
{
    if (!pod.m_hSpawn) return;
    TerminateProcess(pod.m_hSpawn, 0);
    WaitForSingleObject(pod.m_hSpawn, OS_THREAD_STOPWAITMS);
    pod.m_hSpawn = nullptr;
}
