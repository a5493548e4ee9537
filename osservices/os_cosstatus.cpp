// Status names and meanings for callers: one text per status shared by all
// modules, and the modules whose use of a number is narrower or different.
#include "os_cosbase.h"

#include <cstring>

namespace
{
// One row of the lookup table: a status number, optionally tied to one module, and the text a
// caller gets for it. Rows are matched only through RowApplies, in table order.
struct OsStatusMeaning
{
    // Compared by exact, case-sensitive strcmp against the caller's module name, so "File" finds
    // no module row and falls through to the shared meaning.
    const char* m_szModule;   // null: the meaning shared by all modules
    // The EOSSTS value as a plain number; a row matches only the same number, so a module row
    // never lends its text to another status.
    int32_t m_lStatus;
    // Each text in the table starts with the status's symbolic name and a colon, then the meaning.
    // It points at a string literal that lives as long as the program, so callers keep it without
    // copying or freeing.
    const char* m_szText;
};

// Module rows come first: the first row that matches wins. Each module has a
// row for every status its public calls answer except 0; a number the module
// never answers (and any number from "log" or "string", whose calls answer no
// status) gives the shared meaning below.
const OsStatusMeaning s_aosstatusmeaning[] = {
    {"cfg", 1,
     "OS_STS_FAILURE: the profile file, section or key is missing, a profile cannot be read, grow past 128 KB or be "
     "written, the environment cannot be read, a null argument or empty key, or no implementation"},
    {"cfg", 2,
     "OS_STS_NOMEMORY: a profile or environment value does not fit the caller's buffer (cut to fit), a registry text "
     "fills it without its terminator, the system refused an environment value, or no memory for a wide copy"},
    {"cfg", 3,
     "OS_STS_BADARGUMENT: a bad or null argument, an address out of range, a buffer size of 0 or less, a path too "
     "long, or no such registry key or value, access to it denied, or a value larger than the buffer"},
    {"cfg", 258, "OS_STS_ACCESSDENIED: the profile file exists but access to it is denied"},
    {"cfg", 259,
     "OS_STS_CANNOTCREATE: the report's folder or file cannot be created or replaced (the old report stays)"},
    {"cfg", 260, "OS_STS_SHARINGVIOLATION: another program holds the profile file"},
    {"file", 1,
     "OS_STS_FAILURE: the system refused (no such file or folder, a file in use, a folder not empty, the target "
     "exists), a path past the limit or a result that does not fit, no open file, no free lock slot, or no "
     "implementation"},
    {"file", 2,
     "OS_STS_NOMEMORY: the caller's buffer is too small for the folder, path or name (the temporary folder and the "
     "file's name are cut to fit)"},
    {"file", 3, "OS_STS_BADARGUMENT: a null argument, a value out of range, a path past the limit, or no open file"},
    {"file", 4, "OS_STS_BUSY: another handle holds bytes of the region"},
    {"file", 257,
     "OS_STS_NOTFOUND: the file or folder is not there or cannot be opened, or a search has nothing (more) to give"},
    {"file", 258, "OS_STS_ACCESSDENIED: access denied, or a whole-file write met a read-only file or a folder"},
    {"file", 259, "OS_STS_CANNOTCREATE: the file, or the new version of it, cannot be created"},
    {"file", 260, "OS_STS_SHARINGVIOLATION: another program holds the file open"},
    {"file", 261, "OS_STS_EXISTS: a file or folder of that name exists already"},
    {"mem", 1,
     "OS_STS_FAILURE: a block or file the table does not hold, a null or bad argument, a run outside its buffer, a "
     "full table, a failed flush or heap check, a refusal of the system, or no implementation"},
    {"mem", 3, "OS_STS_BADARGUMENT: the record to fill is null"},
    {"mem", 9, "OS_STS_FILELOCKED: the shared block holds its file's lock"},
    {"mem", 10, "OS_STS_FILEUNLOCKED: the shared block does not hold its file's lock"},
    {"time", 1,
     "OS_STS_FAILURE: the time has no local form, a null or too small buffer, a bad period or callback, a timer "
     "already running, or no implementation"},
    {"time", 3, "OS_STS_BADARGUMENT: the time record is null"},
    {"thread", 1,
     "OS_STS_FAILURE: a worker or child already running, an idle object or no child started, an event, thread or "
     "process that could not be created or started, a command line that does not fit, the system refused or could "
     "not tell, or no implementation"},
    {"thread", 3, "OS_STS_BADARGUMENT: a null procedure or exit-code pointer"},
    {"thread", 4, "OS_STS_BUSY: a request is still pending, or the spawned child still runs"},
    {"thread", 5, "OS_STS_TIMEOUT: the worker or the child did not end in time, or the wait for a request timed out"},
    {"sync", 1,
     "OS_STS_FAILURE: a refused name, group or size, an object in use or of the other kind, the wrong thread, no "
     "configuration or memory manager, a full group or one whose file cannot be mapped, the system refused (a "
     "process that cannot be opened, a failed wait), or no implementation"},
    {"sync", 2,
     "OS_STS_NOMEMORY: the name or group does not fit the caller's buffer (cut to fit; a wait still succeeded)"},
    {"sync", 4, "OS_STS_BUSY: the group's lock stayed busy (another member held it too long)"},
    {"sync", 5, "OS_STS_TIMEOUT: the wait timed out"},
    {"sync", 13,
     "OS_STS_ABANDONED: a mutex was abandoned by a thread or process that ended holding it, or the watched process "
     "ended"},
    {"sync", 257, "OS_STS_NOTFOUND: no such event or mutex (or one this process may not open)"},
    {"xml", 1,
     "OS_STS_FAILURE: the document or template was refused (the log says why), nothing is loaded, no such property, "
     "a bad argument, or the call failed"},
    {"xml", 2,
     "OS_STS_NOMEMORY: out of memory, no memory manager (before the start, after the stop), a text over 2 GB, the "
     "caller's buffer is too small for a name, value or data, or the node stack is full (tags left out of a "
     "dispatch)"},
    {"xml", 4, "OS_STS_BUSY: the reader is busy with a walk or dispatch"},
    {"xml", 6, "OS_STS_NOMORE: no such node, or no more nodes"},
    {"resource", 1,
     "OS_STS_FAILURE: a module that cannot be loaded, no such resource, a resource already held, another type, a "
     "file that cannot be opened, read or replaced or of 2 GB or more, a damaged or full trailer, no search begun, "
     "no memory manager, the system refused the update, or no implementation"},
    {"resource", 2,
     "OS_STS_NOMEMORY: a resource name does not fit the caller's buffer (cut to fit; the search goes on)"},
    {"resource", 3, "OS_STS_BADARGUMENT: a null file name, resource name or buffer, or an empty resource name"},
    {"resource", 6, "OS_STS_NOMORE: no more resource names"},
    {"locale", 1, "OS_STS_FAILURE: no language has that name"},
    {"locale", 3, "OS_STS_BADARGUMENT: a null name, or a language row out of range"},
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

// Decides whether one row answers a (module, status) pair: the number must match, and then either
// the row is shared or its module equals the caller's. For example ("cfg", 258) matches both
// {"cfg", 258} and {nullptr, 258}; the scan order in OsStatusText decides which one is used.
bool RowApplies(const OsStatusMeaning& a_osmeaning, const char* a_szModule, int32_t a_lStatus)
{
    // The number is checked first, so the string comparison runs only for rows with the right
    // status.
    if (a_osmeaning.m_lStatus != a_lStatus) return false;
    // A shared row fits any caller, including one that passes a null module.
    if (!a_osmeaning.m_szModule) return true;
    // A null module never matches a module row, and strcmp is then not reached with a null
    // pointer. OsStatusText(nullptr, 258) therefore skips every module row and gets the shared
    // access-denied text.
    return a_szModule && strcmp(a_osmeaning.m_szModule, a_szModule) == 0;
}
}

// Gives the text for a status as one module reports it. ("file", 4) hits the "file" BUSY row.
// ("log", 4) has no module row and reaches the shared "already locked or busy". ("cfg", 4) does
// the same, since cfg has no row for 4.
const char* OsStatusText(const char* a_szModule, EOSSTS a_eossts)
{
    // A linear scan in declaration order; because every module row sits above the shared rows, the
    // narrower text wins. Moving a shared row up, or adding a module row below them, would hide
    // module texts; of two equal rows only the first is ever returned.
    for (const OsStatusMeaning& osmeaning : s_aosstatusmeaning)
    {
        if (RowApplies(osmeaning, a_szModule, a_eossts)) return osmeaning.m_szText;
    }
    // Reached for numbers no row holds, such as 7 or 999, with any module; unlike the table texts
    // it carries no symbolic name.
    return "unknown status";
}
