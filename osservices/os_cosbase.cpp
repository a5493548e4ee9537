// Spin lock and object-creation traces shared by all modules.
#include "os_cosbase.h"

void OsSpinLock(OsSpinWord* a_plWord)
{
    // A zero-length sleep hands the processor to the holder between attempts.
    while (InterlockedExchange(a_plWord, 1) != 0)
    {
        Sleep(0);
    }
}

EOSSTS OsSpinTryLock(OsSpinWord* a_plWord)
{
    return InterlockedExchange(a_plWord, 1) == 0 ? OS_STS_SUCCESS : OS_STS_BUSY;
}

void OsSpinUnlock(OsSpinWord* a_plWord)
{
    InterlockedExchange(a_plWord, 0);
}

void OsMemNewTrace(const char* a_szModule, int a_iLine, const void* a_pvObject, size_t a_sizetBytes,
                   const char* a_szClass)
{
    if (!a_pvObject)
    {
        if (g_poslog) OsLogPrint(a_szModule, a_iLine, OS_LOG_WARNING, "OsMemNew failed...");
        (void)a_szClass;
        return;
    }
    if (OsLogDebugOn())
    {
        OsLogPrint(a_szModule, a_iLine, OS_LOG_DEBUG, "mem>>> addr:%p  size:%7d  new %s", a_pvObject,
                   static_cast<int>(a_sizetBytes), a_szClass);
    }
}

void OsMemDeleteTrace(const char* a_szModule, int a_iLine, const void* a_pvObject)
{
    if (OsLogDebugOn())
    {
        OsLogPrint(a_szModule, a_iLine, OS_LOG_DEBUG, "mem>>> addr:%p delete-object", a_pvObject);
    }
}
