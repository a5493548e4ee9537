// Names of the synchronization module: type names for the log, kernel names
// in the global name space, and opening a group member by its name.
#include "os_cossync_internal.h"
#include "os_coscfg_security.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
const char s_szGlobalPrefix[] = "Global\\";
const size_t s_sizetGlobalPrefix = sizeof(s_szGlobalPrefix) - 1;
}  // namespace

const char* OsSyncTypeName(int32_t a_eossynctype)
{
    static const char* const s_aszName[] = {"Undefined", "Event", "Mutex", "Last"};
    if (a_eossynctype < OS_SYNCTYPE_UNDEFINED || a_eossynctype > OS_SYNCTYPE_LAST) return s_aszName[0];
    return s_aszName[a_eossynctype];
}

bool OsSyncKernelName(char (&a_szKernel)[OS_PATH_SIZE], const char* a_szName)
{
    a_szKernel[0] = 0;
    if (!a_szName || !a_szName[0]) return false;
    bool bPrefixed = _strnicmp(a_szName, s_szGlobalPrefix, s_sizetGlobalPrefix) == 0;
    size_t sizetLength = strlen(a_szName) + (bPrefixed ? 0 : s_sizetGlobalPrefix);
    if (sizetLength >= static_cast<size_t>(OS_PATH_SIZE)) return false;
    // The prefix is always written as "Global\": Windows looks object names
    // up without regard to case, Wine only finds the name space spelt so.
    SStrCpy(a_szKernel, OS_PATH_SIZE, s_szGlobalPrefix);
    SStrCat(a_szKernel, OS_PATH_SIZE, bPrefixed ? a_szName + s_sizetGlobalPrefix : a_szName);
    return true;
}

SECURITY_ATTRIBUTES* OsSyncSecurity(EOSSYNCTYPE a_eossynctype)
{
    SECURITY_ATTRIBUTES* psa = a_eossynctype == OS_SYNCTYPE_MUTEX ? GetMutexSecurity() : GetEventSecurity();
    // Before the start the sets are all zeros: the system's default security then.
    return psa->lpSecurityDescriptor ? psa : nullptr;
}

HANDLE OsSyncOpenMember(const char* a_szName, EOSSYNCTYPE a_eossynctype)
{
    char szKernel[OS_PATH_SIZE];
    if (!OsSyncKernelName(szKernel, a_szName)) return nullptr;
    DWORD dwError = GetLastError();
    HANDLE handle = nullptr;
    if (a_eossynctype == OS_SYNCTYPE_MUTEX)
    {
        handle = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, szKernel);
    }
    else
    {
        handle = OpenEventA(SYNCHRONIZE, FALSE, szKernel);
        // A mutex of that name makes the event open fail with a type mismatch.
        if (!handle) handle = OpenMutexA(SYNCHRONIZE, FALSE, szKernel);
    }
    SetLastError(dwError);
    return handle;
}
