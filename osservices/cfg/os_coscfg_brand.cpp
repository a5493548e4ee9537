// Branding (the company folder and texts) and calling-program identification.
#include "os_coscfg.h"
#include "os_coscfg_env.h"
#include "os_cosfile.h"
#include "os_cosresource.h"
#include "os_cosxml.h"
#include "os_coslocale.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
struct CallingProgram
{
    const char* m_szFile;
    int32_t m_lTag;
};

// First match counts; two entries carry no ".exe" and match only a forced program name.
const CallingProgram s_acallingprogram[] = {
    {"twprobe.exe", OS_CFGTAG_APPLICATIONCORVO},      {"plexa.exe", OS_CFGTAG_APPLICATIONPLEXA},
    {"tarvoimg.exe", OS_CFGTAG_APPLICATIONPLEXA},     {"orbtst.exe", OS_CFGTAG_APPLICATIONORBTST},
    {"qatool.exe", OS_CFGTAG_APPLICATIONQAT},         {"speedcheck_32", OS_CFGTAG_APPLICATIONWHQL},
    {"zmon.exe", OS_CFGTAG_APPLICATIONZMON},          {"psp.exe", OS_CFGTAG_APPLICATIONPSP},
    {"paint shop pro", OS_CFGTAG_APPLICATIONPSP},     {"brx.exe", OS_CFGTAG_APPLICATIONBRX},
    {"hubdesk.exe", OS_CFGTAG_APPLICATIONHUBDESK},    {"photoshop.exe", OS_CFGTAG_APPLICATIONPHOTOSHOP},
};

const char s_szOne[] = "1";

// Copies a text that is longer than the buffer, cut to the buffer's 259
// characters; a cut never splits a UTF-8 sequence.
void CopyCut(char (&a_szText)[OS_PATH_SIZE], const char* a_szLong)
{
    size_t sizetLength = OS_PATH_SIZE - 1;
    while (sizetLength > 0 && (static_cast<unsigned char>(a_szLong[sizetLength]) & 0xC0) == 0x80) --sizetLength;
    memcpy(a_szText, a_szLong, sizetLength);
    a_szText[sizetLength] = 0;
}

// The current element's text. A text longer than the buffer is cut to fit
// (a_pbCut tells so) instead of being dropped; false when it cannot be read
// at all, and the element is then not applied.
bool ReadBrandText(COsXml* a_posxml, char (&a_szText)[OS_PATH_SIZE], bool* a_pbCut)
{
    *a_pbCut = false;
    EOSSTS sts = a_posxml->NodeGetData(a_szText, OS_PATH_SIZE);
    if (sts == OS_STS_SUCCESS) return true;
    COsXmlImpl* posxmlimpl = a_posxml->m_posxmlimpl;
    if (sts != OS_STS_NOMEMORY || !posxmlimpl) return false;
    const char* szLong = posxmlimpl->NodeGetDataPointer();
    if (!szLong) return false;
    CopyCut(a_szText, szLong);
    posxmlimpl->NodeRestoreData();
    *a_pbCut = true;
    return true;
}

// Every element that could be read applies, except a company short name that
// cannot be a folder. That name becomes the one folder below the common
// application-data folder, so it must be one plain folder name, whole: an
// empty, cut or path-like name would put the product tree on that folder
// itself or elsewhere. Such a name is not used (the default folder stays).
bool MayApplyBrandElement(const char* a_szName, const char* a_szText, bool a_bCut)
{
    if (strcmp(a_szName, "companynameshort") != 0) return true;
    if (!a_bCut && OsFilePathIsPlainName(a_szText)) return true;
    OSLOG(OS_LOG_WARNING, "BRAND companynameshort is not a folder name...<%s>", a_szText);
    return false;
}
}  // namespace

void COsCfgImpl::Branding()
{
    GetEnv("ORB_COMPANYNAMESHORT", "", sizeof(m_szCompanyDirectory), m_szCompanyDirectory);
    // The company short name becomes one folder below the common application-data
    // folder: a value that is not a plain folder name could move the product tree
    // elsewhere, so it is not used.
    if (m_szCompanyDirectory[0] && !OsFilePathIsPlainName(m_szCompanyDirectory))
    {
        OSLOG(OS_LOG_WARNING, "ORB_COMPANYNAMESHORT is not a folder name...<%s>", m_szCompanyDirectory);
        m_szCompanyDirectory[0] = 0;
    }
    if (m_szCompanyDirectory[0])
    {
        SStrCpy(m_szCompanyName, OS_PATH_SIZE, m_szCompanyDirectory);
        SStrCpy(m_szCompanyNameShort, OS_PATH_SIZE, m_szCompanyDirectory);
        return;
    }
    SStrCpy(m_szCompanyDirectory, OS_PATH_SIZE, "orb_tarvo");
    ReadBrandResource();
}

// The program's BRAND resource: an XML document whose root's children carry the texts.
void COsCfgImpl::ReadBrandResource()
{
    COsResource* posresource = OsMemNew<COsResource>(OS_HERE, "COsResource");
    if (!posresource) return;
    if (posresource->Get(OS_RESOURCE_LOCAL, "BRAND", OS_RESOURCETYPE_RCDATA) == OS_STS_SUCCESS)
    {
        COsXml* posxml = OsMemNew<COsXml>(OS_HERE, "COsXml");
        if (posxml && posxml->DocumentLoad(static_cast<const char*>(posresource->GetData()),
                                           static_cast<int32_t>(posresource->GetSize())) == OS_STS_SUCCESS)
        {
            for (EOSSTS sts = posxml->NodeChild(); sts == OS_STS_SUCCESS; sts = posxml->NodeNext())
            {
                char szName[OS_PATH_SIZE] = "";
                char szText[OS_PATH_SIZE] = "";
                bool bCut = false;
                // A name too long for the buffer is none of the known elements.
                if (posxml->NodeGetName(szName, sizeof(szName)) != OS_STS_SUCCESS) continue;
                if (!ReadBrandText(posxml, szText, &bCut)) continue;
                if (MayApplyBrandElement(szName, szText, bCut)) ApplyBrandElement(szName, szText);
            }
            posxml->Unload();
        }
        OsMemDelete(OS_HERE, posxml);
        posresource->Release();
    }
    OsMemDelete(OS_HERE, posresource);
}

void COsCfgImpl::ApplyBrandElement(const char* a_szName, const char* a_szText)
{
    if (strcmp(a_szName, "companyname") == 0)
    {
        SStrCpy(m_szCompanyName, OS_PATH_SIZE, a_szText);
        SStrPrintf(m_szProductFamily, OS_PATH_SIZE, "%s Imaging", a_szText);
    }
    else if (strcmp(a_szName, "companynameshort") == 0)
    {
        SStrCpy(m_szCompanyNameShort, OS_PATH_SIZE, a_szText);
        SStrCpy(m_szCompanyDirectory, OS_PATH_SIZE, _stricmp(a_szText, "Tarvo") == 0 ? "orb_tarvo" : a_szText);
    }
    else if (strcmp(a_szName, "copyright") == 0)
    {
        SStrCpy(m_szCopyright, OS_PATH_SIZE, a_szText);
    }
    else if (strcmp(a_szName, "productname") == 0)
    {
        SStrCpy(m_szProductName, OS_PATH_SIZE, a_szText);
    }
}

void COsCfgImpl::IdentifyCallingProgram()
{
    wchar_t wszProgram[OS_PATH_SIZE] = L"";
    GetModuleFileNameW(nullptr, wszProgram, OS_PATH_SIZE - 1);
    COsLocale::CopyUtf8FromUnicode(m_szProgramName, OS_PATH_SIZE, wszProgram);
    OsFilePathNormalize(m_szProgramName, '\\');
    const char* szForced = Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEPROGRAMNAME);
    if (szForced[0])
    {
        OSLOG_DEBUG("Real program is...<%s>", m_szProgramName);
        OsFilePathCopy(m_szProgramName, OS_PATH_SIZE, szForced);
    }
    OSLOG_DEBUG("Program is...<%s>", m_szProgramName);
    Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION, m_szProgramName);

    const char* pszSlash = strrchr(m_szProgramName, '\\');
    const char* szFile = pszSlash ? pszSlash + 1 : m_szProgramName;
    for (const CallingProgram& program : s_acallingprogram)
    {
        if (_stricmp(szFile, program.m_szFile) != 0) continue;
        Set(OS_CFGSECTION_MAIN, program.m_lTag, s_szOne);
        if (program.m_lTag == OS_CFGTAG_APPLICATIONPLEXA)
        {
            SStrCpy(m_szUnitsBehavior, sizeof(m_szUnitsBehavior), "1");
            Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCEUNITSBEHAVIOR, m_szUnitsBehavior);
        }
        break;
    }
}
