// Task messages read as text: the prefix test, the three numbered properties
// and the containment helpers.
#include "os_cosxml_task.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
const char s_szTaskPrefix[] = "<task ";
const int32_t s_lTaskSearchLimit = 256;

// atol's reading of a number: leading blanks, a sign, digits up to the first
// other character; a value beyond 32 bits stays at the nearest limit.
int32_t ReadSigned32(const char* a_szText)
{
    while (*a_szText == ' ' || *a_szText == '\t') ++a_szText;
    bool bNegative = *a_szText == '-';
    if (*a_szText == '-' || *a_szText == '+') ++a_szText;
    int64_t llValue = 0;
    for (; *a_szText >= '0' && *a_szText <= '9'; ++a_szText)
    {
        llValue = llValue * 10 + (*a_szText - '0');
        if (llValue > static_cast<int64_t>(INT32_MAX) + 1) break;
    }
    if (bNegative) llValue = -llValue;
    if (llValue > INT32_MAX) return INT32_MAX;
    if (llValue < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(llValue);
}

// The property's value in the message's start tag. The search stops at the
// end of the start tag, so that a property of a nested element is not taken
// for the task's own, and a match must begin a property name (after a space),
// so that "reply='" is not found inside "noreply='".
const char* FindProperty(const char* a_szXml, const char* a_szPattern)
{
    // A '>' inside a quoted value does not end the tag.
    int32_t lLimit = 0;
    bool bQuoted = false;
    for (; lLimit < s_lTaskSearchLimit && a_szXml[lLimit]; ++lLimit)
    {
        if (a_szXml[lLimit] == '\'') bQuoted = !bQuoted;
        if (a_szXml[lLimit] == '>' && !bQuoted) break;
    }
    const int32_t lPattern = static_cast<int32_t>(strlen(a_szPattern));
    for (int32_t lFrom = 0; lFrom < lLimit;)
    {
        const char* szFound = SStrNstr(a_szXml + lFrom, a_szPattern, lLimit - lFrom);
        if (!szFound) return nullptr;
        // The text begins with '<', so a match never starts at its first character.
        if (szFound[-1] == ' ') return szFound + lPattern;
        lFrom = static_cast<int32_t>(szFound - a_szXml) + 1;
    }
    return nullptr;
}

bool TaskGetNumber(const char* a_szXml, uint64_t* a_pu64Value, const char* a_szPattern, const char* a_szNullOut)
{
    if (!a_szXml)
    {
        OSLOG(OS_LOG_WARNING, "a_szXml is null");
        return false;
    }
    if (!a_pu64Value)
    {
        OSLOG(OS_LOG_WARNING, "%s", a_szNullOut);
        return false;
    }
    if (strncmp(a_szXml, s_szTaskPrefix, sizeof(s_szTaskPrefix) - 1) != 0)
    {
        OSLOG(OS_LOG_WARNING, "not an XML task");
        return false;
    }
    const char* szValue = FindProperty(a_szXml, a_szPattern);
    if (!szValue) return false;
    // Sign extension: a negative number stays negative in 64 bits.
    *a_pu64Value = static_cast<uint64_t>(static_cast<int64_t>(ReadSigned32(szValue)));
    return true;
}
}  // namespace

bool TaskGetId(const char* a_szXml, uint64_t* a_pu64Id)
{
    return TaskGetNumber(a_szXml, a_pu64Id, "id='", "a_pu64Id is null");
}

bool TaskGetReply(const char* a_szXml, uint64_t* a_pu64Reply)
{
    return TaskGetNumber(a_szXml, a_pu64Reply, "reply='", "a_pu64Reply is null");
}

bool TaskGetBytes(const char* a_szXml, uint64_t* a_pu64Bytes)
{
    return TaskGetNumber(a_szXml, a_pu64Bytes, "bytes='", "a_pu64Bytes is null");
}

bool XmlContains(const char* a_szXml, const char* a_szString, int32_t a_lLimit)
{
    if (!a_szXml || !a_szString)
    {
        OSLOG(OS_LOG_WARNING, "argument is null...%p %p", static_cast<const void*>(a_szXml),
              static_cast<const void*>(a_szString));
        return false;
    }
    if (a_lLimit < 0) return strstr(a_szXml, a_szString) != nullptr;
    return SStrNstr(a_szXml, a_szString, a_lLimit) != nullptr;
}

bool XmlContainsBoth(const char* a_szXml, const char* a_szFirst, const char* a_szSecond, int32_t a_lLimit)
{
    return XmlContains(a_szXml, a_szFirst, a_lLimit) && XmlContains(a_szXml, a_szSecond, a_lLimit);
}
