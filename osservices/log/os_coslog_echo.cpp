// What the writer prints on standard error. Nothing here may log: the echo
// runs for every warning, also those raised while the writer itself is at work.
#include "os_coslog_internal.h"

#include <cstring>

namespace
{
// Appends a text, bounded, keeping the terminator.
void EchoAppend(char* a_szEcho, size_t a_sizetSize, size_t* a_psizetUsed, const char* a_szText)
{
    for (const char* psz = a_szText; *psz && *a_psizetUsed + 1 < a_sizetSize; ++psz)
    {
        a_szEcho[(*a_psizetUsed)++] = *psz;
    }
    a_szEcho[*a_psizetUsed] = 0;
}

// Decimal text of a line number, without the string module (it may log).
void EchoNumber(long a_lNumber, char (&a_szNumber)[16])
{
    char szReversed[16];
    int i = 0;
    unsigned long ulValue = a_lNumber < 0 ? 0UL - static_cast<unsigned long>(a_lNumber)
                                          : static_cast<unsigned long>(a_lNumber);
    do
    {
        szReversed[i++] = static_cast<char>('0' + ulValue % 10);
        ulValue /= 10;
    } while (ulValue && i < 14);
    int j = 0;
    if (a_lNumber < 0) a_szNumber[j++] = '-';
    while (i > 0) a_szNumber[j++] = szReversed[--i];
    a_szNumber[j] = 0;
}

void WriteStandardError(const char* a_szText, size_t a_sizetLength)
{
    HANDLE hstderr = GetStdHandle(STD_ERROR_HANDLE);
    if (!hstderr || hstderr == INVALID_HANDLE_VALUE) return;
    DWORD dwWritten = 0;
    WriteFile(hstderr, a_szText, static_cast<DWORD>(a_sizetLength), &dwWritten, nullptr);
}
}  // namespace

// The arguments are not applied, so a warning shows even when the log
// cannot be written.
void OsLogEchoWarning(const char* a_szModulePath, int a_iLine, const char* a_szFormat)
{
    char szEcho[OS_LOG_TEXTSIZE];
    char szLine[16];
    EchoNumber(a_iLine, szLine);
    size_t sizetUsed = 0;
    szEcho[0] = 0;
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, "<");
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, a_szModulePath ? a_szModulePath : "(null)");
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, "> <");
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, szLine);
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, "> <");
    // The end of the line always fits: the format gives way to it.
    EchoAppend(szEcho, sizeof(szEcho) - 4, &sizetUsed, a_szFormat ? a_szFormat : "(null)");
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, ">\r\n");
    WriteStandardError(szEcho, sizetUsed);
}

void OsLogEchoRefusedPath(const char* a_szPath)
{
    char szEcho[OS_LOG_TEXTSIZE];
    size_t sizetUsed = 0;
    szEcho[0] = 0;
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, "Log path cannot be used, the log is off...<");
    EchoAppend(szEcho, sizeof(szEcho) - 4, &sizetUsed, a_szPath ? a_szPath : "(null)");
    EchoAppend(szEcho, sizeof(szEcho), &sizetUsed, ">\r\n");
    WriteStandardError(szEcho, sizetUsed);
}
