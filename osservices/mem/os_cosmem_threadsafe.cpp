// Named thread-safe memory: each thread's own scratch block under a name.
// A block is an ordinary tracked block whose entry name is the tag
// ":" name ":" thread identifier in hexadecimal ":".
#include "os_cosmem_internal.h"
#include "os_cosstring.h"
#include "os_costhread.h"

#include <cstdlib>
#include <cstring>

namespace
{
const int32_t OS_MEM_TAGSIZE = 64;

bool IsMemoryLogFlag(uint32_t a_eoslogflag)
{
    return a_eoslogflag == OS_LOG_MEMORY || a_eoslogflag == OS_LOG_MEMORYVIRTUAL;
}

// False when the tag does not fit: a cut tag could lose the thread part and
// give two threads, or two names, one block.
bool MakeTag(char* a_szTag, const char* a_szName, uint32_t a_u32ThreadId)
{
    return SStrPrintf(a_szTag, OS_MEM_TAGSIZE, ":%s:%lx:", a_szName, static_cast<unsigned long>(a_u32ThreadId)) > 0;
}

// The thread identifier of a tag (the hexadecimal text after its second colon); 0 when there is none.
uint32_t ThreadOfTag(const char* a_szTag)
{
    const char* szColon = a_szTag[0] == ':' ? strchr(a_szTag + 1, ':') : nullptr;
    return szColon ? static_cast<uint32_t>(strtoul(szColon + 1, nullptr, 16)) : 0;
}

// True while the thread runs. A thread that has ended but whose handle is
// still held somewhere can be opened; its object is signalled all the same.
bool ThreadRunning(uint32_t a_u32ThreadId)
{
    HANDLE hthread = OpenThread(SYNCHRONIZE, FALSE, a_u32ThreadId);
    if (!hthread) return false;
    bool bRunning = WaitForSingleObject(hthread, 0) == WAIT_TIMEOUT;
    CloseHandle(hthread);
    return bRunning;
}

// A tagged block: not a mapped file, and its name is a tag.
bool IsTagged(const OsMemItem& a_osmemitem)
{
    return a_osmemitem.m_eosmemtype != OS_MEMTYPE_MEMORYMAP && a_osmemitem.m_szName[0] == ':';
}
}  // namespace

void* COsMemImpl::OsMemThreadSafeAlloc(const char* a_szName, uint64_t a_u64Bytes, const char* a_szModule, int a_iLine,
                                       uint32_t a_eoslogflag)
{
    char szTag[OS_MEM_TAGSIZE];
    const char* szRefusal = nullptr;
    if (!a_szName || !a_szName[0])
        szRefusal = "mem>>> a_szName is null or an empty string...";
    else if (a_u64Bytes == 0)
        szRefusal = "mem>>> a_u64Bytes is 0...";
    else if (!IsMemoryLogFlag(a_eoslogflag))
        szRefusal = "mem>>> a_eoslogflag must be normal or virtual...";
    else if (strchr(a_szName, ':'))
        szRefusal = "mem>>> thread-safe names can't have colons in them...";
    // Blocks are 32-bit: a larger request would get a block of its low half.
    else if (a_u64Bytes > 0xFFFFFFFFu)
        szRefusal = "mem>>> a_u64Bytes is too large...";
    else if (!MakeTag(szTag, a_szName, OsThreadGetThreadId()))
        szRefusal = "mem>>> a_szName is too long...";
    if (szRefusal)
    {
        OSLOG(OS_LOG_WARNING, "%s", szRefusal);
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return nullptr;
    }

    COsMemLockScope lock(&pod.m_lLock, true);
    OsMemItem* posmemitemOld = Manage(szTag, nullptr, nullptr, OS_MEMTRACKER_FINDNAME);
    if (posmemitemOld && posmemitemOld->m_sizetSize >= a_u64Bytes + OS_MEM_SLACK) return pod.m_apvSlot[SlotOf(posmemitemOld)];

    // Copies of what the old entry says: the allocation below may reuse entries.
    void* pvOld = posmemitemOld ? pod.m_apvSlot[SlotOf(posmemitemOld)] : nullptr;
    uint32_t u32OldSize = posmemitemOld ? posmemitemOld->m_sizetSize : 0;
    void* pvNew = OsMemAlloc(static_cast<uint32_t>(a_u64Bytes), a_szModule, a_iLine, a_eoslogflag, false, szTag);
    if (!pvNew)
    {
        OSLOG(OS_LOG_WARNING, "Alloc failed...");
        return nullptr;
    }
    if (pvOld)
    {
        // The new block is larger than the old one's whole size: the copy fits.
        memcpy(pvNew, pvOld, u32OldSize);
        OsMemFree(pvOld, a_szModule, a_iLine, a_eoslogflag, false);
    }
    OsMemItem* posmemitemNew = Manage(pvNew, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS);
    if (posmemitemNew)
        SStrCpy(posmemitemNew->m_szName, sizeof(posmemitemNew->m_szName), szTag);
    else
        OSLOG(OS_LOG_WARNING, "Manage failed while trying to grow thread-safe memory...");
    return pvNew;
}

void COsMemImpl::OsMemThreadSafeFree(const char* a_szName, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag)
{
    if (a_szName && strchr(a_szName, ':'))
    {
        OSLOG(OS_LOG_WARNING, "mem>>> thread-safe names can't have colons in them...");
        OSMEMLOG_HERE(a_szModule, a_iLine);
        return;
    }
    // Only the log flag: a foreign release would leave the entries behind.
    uint32_t u32LogFlag = a_eoslogflag & OS_MEMFLAG_LOGMASK;
    COsMemLockScope lock(&pod.m_lLock, true);
    if (a_szName && a_szName[0]) FreeThreadSafeNamed(a_szName, a_szModule, a_iLine, u32LogFlag);
    SweepEndedThreads(a_szModule, a_iLine, u32LogFlag);
}

void COsMemImpl::FreeThreadSafeNamed(const char* a_szName, const char* a_szModule, int a_iLine, uint32_t a_eoslogflag)
{
    char szPrefix[OS_MEM_TAGSIZE];
    // A name too long for a tag has no blocks.
    if (SStrPrintf(szPrefix, sizeof(szPrefix), ":%s:", a_szName) < 0) return;
    size_t sizetPrefix = strlen(szPrefix);
    uintptr_t uptrCursor = 0;
    while (OsMemItem* posmemitem = Manage(szPrefix, &uptrCursor, nullptr, OS_MEMTRACKER_FINDNAMEPART))
    {
        // The tag must begin with the name: ":1a:" inside ":work:1a:" is a thread, not a name.
        if (IsTagged(*posmemitem) && strncmp(posmemitem->m_szName, szPrefix, sizetPrefix) == 0)
            OsMemFree(pod.m_apvSlot[uptrCursor], a_szModule, a_iLine, a_eoslogflag, false);
        ++uptrCursor;
    }
}

void COsMemImpl::SweepEndedThreads(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag)
{
    uintptr_t uptrCursor = 0;
    while (OsMemItem* posmemitem = Manage(":", &uptrCursor, nullptr, OS_MEMTRACKER_FINDNAMEPART))
    {
        if (IsTagged(*posmemitem))
        {
            uint32_t u32ThreadId = ThreadOfTag(posmemitem->m_szName);
            if (u32ThreadId != 0 && !ThreadRunning(u32ThreadId))
                OsMemFree(pod.m_apvSlot[uptrCursor], a_szModule, a_iLine, a_eoslogflag, false);
        }
        ++uptrCursor;
    }
}
