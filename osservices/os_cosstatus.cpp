// Status names and meanings for callers: one text per status shared by all
// modules, and the modules whose use of a number is narrower or different.
#include "os_cosbase.h"

#include <cstring>

namespace
{
struct OsStatusMeaning
{
    const char* m_szModule;   // null: the meaning shared by all modules
    int32_t m_lStatus;
    const char* m_szText;
};

// Module rows come first: the first row that matches wins.
const OsStatusMeaning s_aosstatusmeaning[] = {
    {"mem", 2, "OS_STS_NOMEMORY: out of memory, or no memory manager (before the start, after the stop)"},
    {"mem", 9, "OS_STS_FILELOCKED: the shared block holds its file's lock"},
    {"mem", 10, "OS_STS_FILEUNLOCKED: the shared block does not hold its file's lock"},
    {"string", 2, "OS_STS_NOMEMORY: the destination buffer is too small"},
    {"xml", 1, "OS_STS_FAILURE: the document was refused or the call failed"},
    {"xml", 2, "OS_STS_NOMEMORY: out of memory (also before the start and after the stop: no memory manager)"},
    {"xml", 4, "OS_STS_BUSY: the reader is busy with a walk or dispatch"},
    {"xml", 6, "OS_STS_NOMORE: no such node, or no more nodes"},
    {"resource", 6, "OS_STS_NOMORE: no more resource names"},
    {"sync", 1, "OS_STS_FAILURE: failed, or no such event, mutex or group"},
    {"sync", 4, "OS_STS_BUSY: the mutex or group slot is held by another"},
    {"sync", 5, "OS_STS_TIMEOUT: the wait timed out"},
    {"sync", 13, "OS_STS_ABANDONED: the mutex was abandoned by a thread or process that ended holding it"},
    {"thread", 4, "OS_STS_BUSY: the thread or process is already running"},
    {"thread", 5, "OS_STS_TIMEOUT: the thread or process did not end in time"},
    {"thread", 13, "OS_STS_ABANDONED: the watched process ended"},
    {"time", 5, "OS_STS_TIMEOUT: the timer or wait timed out"},
    {"file", 257, "OS_STS_NOTFOUND: the file or folder is not there or cannot be opened"},
    {nullptr, 0, "OS_STS_SUCCESS: success"},
    {nullptr, 1, "OS_STS_FAILURE: failure or not found"},
    {nullptr, 2, "OS_STS_NOMEMORY: out of memory or buffer too small"},
    {nullptr, 3, "OS_STS_BADARGUMENT: bad or null argument, or number out of range"},
    {nullptr, 4, "OS_STS_BUSY: already locked or busy"},
    {nullptr, 5, "OS_STS_TIMEOUT: timed out"},
    {nullptr, 6, "OS_STS_NOMORE: nothing loaded, no such node, or no more items"},
    {nullptr, 13, "OS_STS_ABANDONED: mutex abandoned or watched process ended"},
    {nullptr, 257, "OS_STS_NOTFOUND: not found or cannot be opened"},
    {nullptr, 258, "OS_STS_ACCESSDENIED: access denied"},
    {nullptr, 259, "OS_STS_CANNOTCREATE: cannot be created"},
    {nullptr, 260, "OS_STS_SHARINGVIOLATION: sharing violation (another process holds it open)"},
    {nullptr, 261, "OS_STS_EXISTS: already exists"},
    {nullptr, 262, "OS_STS_NOTATTEMPTED: not yet attempted"},
};

bool RowApplies(const OsStatusMeaning& a_osmeaning, const char* a_szModule, int32_t a_lStatus)
{
    if (a_osmeaning.m_lStatus != a_lStatus) return false;
    if (!a_osmeaning.m_szModule) return true;
    return a_szModule && strcmp(a_osmeaning.m_szModule, a_szModule) == 0;
}
}

const char* OsStatusText(const char* a_szModule, EOSSTS a_eossts)
{
    for (const OsStatusMeaning& osmeaning : s_aosstatusmeaning)
    {
        if (RowApplies(osmeaning, a_szModule, a_eossts)) return osmeaning.m_szText;
    }
    return "unknown status";
}
