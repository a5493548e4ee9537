// The lock that every process writing one log file shares. Each line moves to
// the end of the file and writes there; two processes doing that at once land
// on the same offset, and one line overwrites the other. The write lock of a
// process keeps its own threads apart only, so the move and the write also
// happen under this lock.
//
// The lock is a word in a small block of shared memory in the global name
// space, named after the file's full path and mapped once for each path the
// log takes. Taking and releasing it are one interlocked operation each: a
// kernel mutex cost two calls into the system per line, as much again as the
// open and close of the file. The word holds the holder's process and thread
// identifiers, so that a process that dies holding it does not stop the
// others: a waiter that finds the holder ended takes the lock over, and ends
// the line the dead process had only begun to write, so that the next line
// starts a line of its own.
//
// Not a byte-range lock: Windows locks byte ranges for readers too, so a
// program reading the log would fail on the locked bytes.
//
// Creating a block in the global name space takes a privilege that a
// standard user outside the services' session lacks. A process that can
// neither create nor open the block locks a kernel mutex of the file's name
// instead, which anyone may create. The two kinds would not keep each other
// out, so the processes of one file agree on one kind: the process that
// creates the block writes into it whether that mutex already exists (a
// process before it could not have the block), and from then on everyone
// locks what the block says. A process that falls back creates the mutex
// before it looks for the block a second time, so that a block created after
// that look sees the mutex.
#include "os_coslog_internal.h"

#include <sddl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

// The layout is the same for 32-bit and 64-bit processes.
struct OsLogRunBlock
{
    volatile LONG64 m_llHolder;   // 0 free, else the holder's process id << 32 | thread id
    volatile LONG m_lKind;        // OS_LOG_RUNKIND_...
    LONG m_lReserved;
};

static_assert(offsetof(OsLogRunBlock, m_lKind) == 8, "run block layout");
static_assert(sizeof(OsLogRunBlock) == 16, "run block layout");

namespace
{
const wchar_t s_wszBlockPrefix[] = L"Global\\OsLogFileLock.";
const wchar_t s_wszMutexPrefix[] = L"Global\\OsLogFile.";

// What the processes of one file lock; undecided until the block's creator
// has looked for the mutex.
const LONG OS_LOG_RUNKIND_UNDECIDED = 0;
const LONG OS_LOG_RUNKIND_WORD = 1;
const LONG OS_LOG_RUNKIND_MUTEX = 2;

// A process that stops while holding the lock (a debugger, a suspended
// process) must not stop every other: after this long with one holder the
// lock is taken from it. The creator's decision is awaited this long, after
// which the mutex is chosen (the creator ended before it decided).
const DWORD OS_LOG_RUNLOCKWAITMS = 10000;
const DWORD OS_LOG_RUNKINDWAITMS = 2000;

void AppendName(const wchar_t* a_wszPrefix, uint64_t a_u64Hash, wchar_t (&a_wszName)[OS_LOG_RUNLOCKNAMESIZE])
{
    int i = 0;
    for (const wchar_t* pwc = a_wszPrefix; *pwc; ++pwc) a_wszName[i++] = *pwc;
    for (int iShift = 60; iShift >= 0; iShift -= 4)
        a_wszName[i++] = L"0123456789abcdef"[(a_u64Hash >> iShift) & 0xF];
    a_wszName[i] = 0;
}

HANDLE OpenBlock(const wchar_t* a_wszName)
{
    return OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, a_wszName);
}

// Every process of the run, whoever its user and whatever its integrity level
// (an elevated installer beside the user's programs), may map the block
// read-write and wait on and release the mutex; none may change their access
// lists or owners. A process that could not map the block would lock the
// mutex, which the others do not see once they share the word.
const wchar_t RUNBLOCK_SECURITY[] = L"D:(A;;0x00020007;;;WD)S:(ML;;NW;;;ME)";   // map read-write, query, read control
const wchar_t RUNMUTEX_SECURITY[] = L"D:(A;;0x00120001;;;WD)S:(ML;;NW;;;ME)";   // wait, release, query, read control

// The descriptor of one shared object, from its text; without one (a system
// that cannot read the text) the object gets the default security.
class RunSecurity
{
public:
    explicit RunSecurity(const wchar_t* a_wszText)
    {
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(a_wszText, SDDL_REVISION_1, &m_psd, nullptr))
            m_sa.lpSecurityDescriptor = m_psd;
    }
    ~RunSecurity()
    {
        if (m_psd) LocalFree(m_psd);
    }
    RunSecurity(const RunSecurity&) = delete;
    RunSecurity& operator=(const RunSecurity&) = delete;
    SECURITY_ATTRIBUTES* Attributes() { return &m_sa; }

private:
    PSECURITY_DESCRIPTOR m_psd = nullptr;
    SECURITY_ATTRIBUTES m_sa = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

HANDLE CreateBlock(const wchar_t* a_wszName, bool* a_pbCreated)
{
    RunSecurity security(RUNBLOCK_SECURITY);
    HANDLE hblock = CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0,
                                       sizeof(OsLogRunBlock), a_wszName);
    *a_pbCreated = hblock && GetLastError() != ERROR_ALREADY_EXISTS;
    if (!hblock) hblock = OpenBlock(a_wszName);
    return hblock;
}

HANDLE CreateMutexOfFile(const wchar_t* a_wszName)
{
    RunSecurity security(RUNMUTEX_SECURITY);
    HANDLE hmutex = CreateMutexExW(security.Attributes(), a_wszName, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    // Created by a process of another user: it can still be waited on.
    if (!hmutex) hmutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, a_wszName);
    return hmutex;
}

bool MutexExists(const wchar_t* a_wszName)
{
    HANDLE hmutex = OpenMutexW(SYNCHRONIZE, FALSE, a_wszName);
    if (!hmutex) return GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(hmutex);
    return true;
}

// The kind the block's creator chose; if it ended before choosing, the mutex,
// which works whoever joins later.
LONG AgreedKind(OsLogRunBlock* a_posrunblock)
{
    ULONGLONG ullStart = GetTickCount64();
    for (;;)
    {
        LONG lKind = a_posrunblock->m_lKind;
        if (lKind != OS_LOG_RUNKIND_UNDECIDED) return lKind;
        if (GetTickCount64() - ullStart >= OS_LOG_RUNKINDWAITMS)
        {
            lKind = InterlockedCompareExchange(&a_posrunblock->m_lKind, OS_LOG_RUNKIND_MUTEX, OS_LOG_RUNKIND_UNDECIDED);
            return lKind == OS_LOG_RUNKIND_UNDECIDED ? OS_LOG_RUNKIND_MUTEX : lKind;
        }
        Sleep(1);
    }
}

LONG64 OwnHolder()
{
    return static_cast<LONG64>(static_cast<uint64_t>(GetCurrentProcessId()) << 32 | GetCurrentThreadId());
}

bool HolderEnded(LONG64 a_llHolder)
{
    uint64_t u64Holder = static_cast<uint64_t>(a_llHolder);
    return OsLockHolderEnded(static_cast<DWORD>(u64Holder), static_cast<DWORD>(u64Holder >> 32));
}

// The holder is mostly inside one write: a short spin, then yields, then
// sleeps. Asking the system about the holder costs more than a yield, so it
// is asked now and then; one that holds the lock too long loses it.
bool WaitForWord(OsLogRunBlock* a_posrunblock, LONG64 a_llOwn, LONG64 a_llHolder, bool* a_pbTakenOver)
{
    ULONGLONG ullSince = GetTickCount64();
    for (uint32_t u32Attempt = 1;; ++u32Attempt)
    {
        if (u32Attempt < 64) YieldProcessor();
        else Sleep(u32Attempt < 2000 ? 0 : 1);
        LONG64 llHolder = InterlockedCompareExchange64(&a_posrunblock->m_llHolder, a_llOwn, 0);
        if (llHolder == 0) return true;
        if (llHolder != a_llHolder)
        {
            a_llHolder = llHolder;
            ullSince = GetTickCount64();
            continue;
        }
        bool bStuck = GetTickCount64() - ullSince >= OS_LOG_RUNLOCKWAITMS;
        if ((bStuck || ((u32Attempt & 63) == 0 && HolderEnded(llHolder))) &&
            InterlockedCompareExchange64(&a_posrunblock->m_llHolder, a_llOwn, llHolder) == llHolder)
        {
            *a_pbTakenOver = true;
            return true;
        }
    }
}
}  // namespace

// The full path, lowercase (file names do not tell case apart), so that
// every process finds the same name for the same file whatever form of the
// path it was given. The path is hashed: a global name is shorter than a path.
void OsLogRunLockNames(const char* a_szPath, wchar_t (&a_wszBlock)[OS_LOG_RUNLOCKNAMESIZE],
                       wchar_t (&a_wszMutex)[OS_LOG_RUNLOCKNAMESIZE])
{
    wchar_t wszPath[OS_PATH_SIZE];
    wchar_t wszFull[OS_PATH_SIZE];
    OsLogWidePath(a_szPath, wszPath);
    DWORD dwLength = GetFullPathNameW(wszPath, OS_PATH_SIZE, wszFull, nullptr);
    if (dwLength == 0 || dwLength >= static_cast<DWORD>(OS_PATH_SIZE))
    {
        memcpy(wszFull, wszPath, sizeof(wszFull));
        dwLength = static_cast<DWORD>(wcslen(wszFull));
    }
    OsLowerCaseWide(wszFull, dwLength);
    uint64_t u64Hash = 14695981039346656037ULL;   // FNV-1a
    for (const wchar_t* pwc = wszFull; *pwc; ++pwc)
    {
        wchar_t wc = *pwc == L'/' ? L'\\' : *pwc;
        u64Hash = (u64Hash ^ static_cast<uint64_t>(wc)) * 1099511628211ULL;
    }
    AppendName(s_wszBlockPrefix, u64Hash, a_wszBlock);
    AppendName(s_wszMutexPrefix, u64Hash, a_wszMutex);
}

void OsLogRunLock::Open(const char* a_szPath)
{
    Close();
    wchar_t wszBlock[OS_LOG_RUNLOCKNAMESIZE];
    wchar_t wszMutex[OS_LOG_RUNLOCKNAMESIZE];
    OsLogRunLockNames(a_szPath, wszBlock, wszMutex);
    bool bCreated = false;
    m_hblock.Reset(CreateBlock(wszBlock, &bCreated));
    if (!m_hblock.IsValid())
    {
        m_hmutex.Reset(CreateMutexOfFile(wszMutex));
        m_hblock.Reset(OpenBlock(wszBlock));
    }
    if (m_hblock.IsValid())
    {
        m_pvrunblock.Reset(MapViewOfFile(m_hblock.Get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(OsLogRunBlock)));
    }
    OsLogRunBlock* posrunblock = Block();
    if (posrunblock && bCreated)
    {
        LONG lKind = MutexExists(wszMutex) ? OS_LOG_RUNKIND_MUTEX : OS_LOG_RUNKIND_WORD;
        InterlockedCompareExchange(&posrunblock->m_lKind, lKind, OS_LOG_RUNKIND_UNDECIDED);
    }
    if (posrunblock && AgreedKind(posrunblock) == OS_LOG_RUNKIND_WORD)
    {
        m_hmutex.Reset();
        return;
    }
    // The mutex: the block could not be had, or it says so. A block's handle
    // stays open, so that what it says outlives this process's view.
    m_pvrunblock.Reset();
    if (!m_hmutex.IsValid()) m_hmutex.Reset(CreateMutexOfFile(wszMutex));
}

void OsLogRunLock::Close()
{
    m_pvrunblock.Reset();
    m_hblock.Reset();
    m_hmutex.Reset();
}

bool OsLogRunLock::Lock(bool* a_pbTakenOver)
{
    *a_pbTakenOver = false;
    OsLogRunBlock* posrunblock = Block();
    if (posrunblock)
    {
        LONG64 llOwn = OwnHolder();
        LONG64 llHolder = InterlockedCompareExchange64(&posrunblock->m_llHolder, llOwn, 0);
        return llHolder == 0 || WaitForWord(posrunblock, llOwn, llHolder, a_pbTakenOver);
    }
    if (!m_hmutex.IsValid()) return false;
    DWORD dwWait = WaitForSingleObject(m_hmutex.Get(), OS_LOG_RUNLOCKWAITMS);
    *a_pbTakenOver = dwWait == WAIT_ABANDONED;
    return dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED;
}

void OsLogRunLock::Unlock()
{
    // Only if it is still ours: a holder that stayed stuck lost it to a waiter.
    OsLogRunBlock* posrunblock = Block();
    if (posrunblock) InterlockedCompareExchange64(&posrunblock->m_llHolder, 0, OwnHolder());
    else if (m_hmutex.IsValid()) ReleaseMutex(m_hmutex.Get());
}

// Called whenever the log path changes. The lock is swapped under the write
// lock, so that no thread of this process is using the old one.
void COsLogImpl::OpenRunLock()
{
    OsLogRunLock oslogrunlockNew;
    if (m_szPath[0]) oslogrunlockNew.Open(m_szPath);
    OsLogRunLock oslogrunlockOld;
    {
        OsLogWriteLock lock(&m_srwlockWrite);
        oslogrunlockOld = std::move(m_oslogrunlock);
        m_oslogrunlock = std::move(oslogrunlockNew);
    }
    oslogrunlockOld.Close();
}

void COsLogImpl::CloseRunLock()
{
    m_oslogrunlock.Close();
}

// Under the lock, after taking it over from a process that ended while it
// held it: that process may have stopped in the middle of its line (a long
// write is cut where the process was killed). A file that does not end with a
// line end gets one, so that the dead process loses its unfinished line and
// nobody else's is glued to it.
void OsLogEndUnfinishedLine(HANDLE a_hfile)
{
    LARGE_INTEGER liBack = {};
    liBack.QuadPart = -1;
    char chLast = 0;
    DWORD dwRead = 0;
    if (!SetFilePointerEx(a_hfile, liBack, nullptr, FILE_END)) return;   // an empty file
    if (!ReadFile(a_hfile, &chLast, 1, &dwRead, nullptr) || dwRead != 1 || chLast == '\n') return;
    LARGE_INTEGER liZero = {};
    SetFilePointerEx(a_hfile, liZero, nullptr, FILE_END);
    DWORD dwWritten = 0;
    WriteFile(a_hfile, "\r\n", 2, &dwWritten, nullptr);
}
