// The process log's entry points for every module.
//
// The log writer itself (COsLog and its implementation) is not part of the
// library yet: until it is, no logger is ever created, g_poslog stays null and
// every log call of the library is silent.
#include "os_cosbase.h"

COsLog* g_poslog = nullptr;

void OsLogPrint(const char* a_szModule, int a_iLine, uint32_t a_eoslogflag, const char* a_szFormat, ...)
{
    (void)a_szModule;
    (void)a_iLine;
    (void)a_eoslogflag;
    (void)a_szFormat;
}

bool OsLogDebugOn()
{
    return false;
}

void OsLogGetFilename(char* a_szBuffer, int32_t a_lSize)
{
    if (a_szBuffer && a_lSize >= 1) a_szBuffer[0] = 0;
}
