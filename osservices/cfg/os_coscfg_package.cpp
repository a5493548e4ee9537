// The program's version texts for the log header: the package text from the
// program's "VERSION" resource, the build text from the version tags, and
// either of them as a dotted version.
#include "os_coscfg.h"
#include "os_coslog.h"
#include "os_cosresource.h"
#include "os_cosstring.h"

#include <cstdlib>
#include <cstring>

namespace
{
char s_szPackage[32];
char s_szVersionText[16];
char s_szBuild[16];

// A version number: hexadecimal after 0x, else decimal. The version tags hold
// two-digit texts such as "08", which automatic base detection would read as
// a bad octal number (0).
int VersionNumber(const char* a_szValue)
{
    if (!a_szValue) return 0;
    bool bHex = a_szValue[0] == '0' && (a_szValue[1] == 'x' || a_szValue[1] == 'X');
    return static_cast<int>(strtol(a_szValue, nullptr, bHex ? 16 : 10));
}
}  // namespace

// The calling thread's lines stay out of the log meanwhile: the resource
// service logs, and this runs inside the log writer while it writes the log
// header. Only this thread's: switching the whole log off dropped every other
// thread's lines for the moment, and two threads writing the header at once
// restored the switch crosswise and left the log off for good.
const char* COsCfg::GetPackage()
{
    COsLog* poslog = g_poslog;
    bool bWasQuiet = poslog ? poslog->QuietThread(true) : true;
    const char* szPackage = nullptr;
    COsResource* posresource = OsMemNew<COsResource>(OS_HERE, "COsResource");
    if (posresource && posresource->Get(OS_RESOURCE_LOCAL, "VERSION", OS_RESOURCETYPE_RCDATA) == OS_STS_SUCCESS)
    {
        memset(s_szPackage, 0, sizeof(s_szPackage));
        uint32_t u32Size = posresource->GetSize();
        const void* pvData = posresource->GetData();
        if (pvData)
        {
            memcpy(s_szPackage, pvData, u32Size < sizeof(s_szPackage) - 1 ? u32Size : sizeof(s_szPackage) - 1);
        }
        szPackage = s_szPackage;
    }
    OsMemDelete(OS_HERE, posresource);
    if (!bWasQuiet) poslog->QuietThread(false);
    return szPackage;
}

const char* COsCfg::GetVersionText(bool a_bDotted)
{
    const char* szText = GetPackage();
    if (!szText) szText = GetBuild();
    if (!a_bDotted) return szText;
    // At most 14 characters in the 16-byte buffer.
    SStrVersionFromNum(s_szVersionText, sizeof(s_szVersionText) - 1, szText);
    return s_szVersionText;
}

const char* COsCfg::GetBuild()
{
    SStrPrintf(s_szBuild, sizeof(s_szBuild), "%02d%02d%02d%02d",
               VersionNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MAJORNUM)),
               VersionNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MINORNUM)),
               VersionNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_PATCHNUM)),
               VersionNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_BUILDNUM)));
    return s_szBuild;
}
