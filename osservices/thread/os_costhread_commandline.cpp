// The command line of a child process. A command line that does not fit is
// refused rather than cut: a cut one would start the child with other
// arguments (or another program) than the caller asked for.
#include "os_costhread_internal.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Appends text to a command line under construction; false when it does not fit.
class CommandLine
{
public:
    CommandLine(char* a_szDest, int32_t a_lCapacity) : m_szDest(a_szDest), m_lCapacity(a_lCapacity), m_lLength(0) {}

    bool Put(char a_ch, int32_t a_lCount = 1)
    {
        if (a_lCount > m_lCapacity - 1 - m_lLength) return false;
        for (int32_t l = 0; l < a_lCount; ++l) m_szDest[m_lLength++] = a_ch;
        m_szDest[m_lLength] = 0;
        return true;
    }

    bool Put(const char* a_szText)
    {
        for (; *a_szText; ++a_szText)
        {
            if (!Put(*a_szText)) return false;
        }
        return true;
    }

    // One argument in double quotes, escaped the way the run-time library's
    // argument parser reads it back: backslashes count only before a quote.
    bool PutQuoted(const char* a_szArg)
    {
        if (!Put('"')) return false;
        for (const char* pch = a_szArg;; ++pch)
        {
            int32_t lBackslashes = 0;
            while (*pch == '\\')
            {
                ++lBackslashes;
                ++pch;
            }
            if (*pch == 0) return Put('\\', lBackslashes * 2) && Put('"');
            if (*pch == '"')
            {
                if (!Put('\\', lBackslashes * 2 + 1) || !Put('"')) return false;
            }
            else if (!Put('\\', lBackslashes) || !Put(*pch))
            {
                return false;
            }
        }
    }

private:
    char* m_szDest;
    int32_t m_lCapacity;
    int32_t m_lLength;
};
}  // namespace

EOSSTS OsThreadBuildCommandLine(char* a_szDest, int32_t a_lCapacity, const char* a_szProgram,
                                const char* const* a_aszArgs, int32_t a_lArgs)
{
    if (!a_szDest || a_lCapacity < 1 || !a_szProgram || (a_lArgs > 0 && !a_aszArgs)) return OS_STS_BADARGUMENT;
    a_szDest[0] = 0;
    if (strchr(a_szProgram, '"')) return OS_STS_BADARGUMENT;

    // The quoted program has to fit a path of the system, judged on its UTF-16
    // form: a program under a folder with a non-ASCII name takes more bytes
    // than units.
    int iUnits = MultiByteToWideChar(CP_UTF8, 0, a_szProgram, -1, nullptr, 0);
    if (iUnits <= 0 || iUnits + 2 > OS_PATH_SIZE) return OS_STS_NOMEMORY;

    CommandLine commandline(a_szDest, a_lCapacity);
    bool bFits = commandline.Put('"') && commandline.Put(a_szProgram) && commandline.Put('"') && commandline.Put(' ');
    for (int32_t l = 0; bFits && l < a_lArgs && a_aszArgs[l]; ++l)
    {
        bFits = commandline.PutQuoted(a_aszArgs[l]) && commandline.Put(' ');
    }
    if (bFits) return OS_STS_SUCCESS;
    a_szDest[0] = 0;
    return OS_STS_NOMEMORY;
}
