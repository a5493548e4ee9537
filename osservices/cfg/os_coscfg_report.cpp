// The configuration report: everything the configuration knows, for support.
#include "os_coscfg.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
// Size of one report line including its CR LF and terminator, so a line holds at most 1023
// characters.
const int REPORT_LINESIZE = 1024;
// Size of a label buffer; Value pads every label to 48 columns, so labels line up in one column.
const int REPORT_LABELSIZE = 48;
}  // namespace

// Writes the report's lines into the new version of its file; a failed write
// is reported by the commit.
class OsCfgReportFile
{
public:
    // Holds the file by reference: the replacement must outlive this writer, and WriteReport
    // commits it itself.
    explicit OsCfgReportFile(COsFileReplacement& a_file) : m_file(a_file) {}
    void Text(const char* a_szText) { m_file.Write(a_szText, static_cast<uint32_t>(strlen(a_szText))); }
    void Value(const char* a_szLabel, const char* a_szValue)
    {
        // 56 bytes hold the label padded to 48 columns, " <" and the terminator; a label from a
        // REPORT_LABELSIZE buffer (47 characters at most) always fits.
        char szHead[REPORT_LABELSIZE + 8];
        SStrPrintf(szHead, sizeof(szHead), "%-48s <", a_szLabel);
        Line(szHead, a_szValue, ">\r\n");
    }
    // a_szFormat holds one "%s", the place of the value.
    void Field(const char* a_szFormat, const char* a_szValue)
    {
        // The head is the text before "%s" and the tail the text after its two characters; for
        // "\r\n[%s]\r\n" the head is "\r\n[" and the tail "]\r\n".
        const char* pszValue = strstr(a_szFormat, "%s");
        char szHead[REPORT_LINESIZE];
        SStrNcpy(szHead, sizeof(szHead), a_szFormat, static_cast<size_t>(pszValue - a_szFormat));
        Line(szHead, a_szValue, pszValue + 2);
    }

private:
    // A value too long for the line is cut, never the line's end: the line
    // keeps its closing text and CR LF, so the next line stays a line of its own.
    void Line(const char* a_szHead, const char* a_szValue, const char* a_szTail)
    {
        char szLine[REPORT_LINESIZE];
        SStrCpy(szLine, sizeof(szLine), a_szHead);
        // The room left for the value is 1023 minus head and tail, or none when they already fill
        // the line; a 50-character head and the 3-character tail ">\r\n" leave 970 characters.
        size_t sizetUsed = strlen(szLine) + strlen(a_szTail);
        size_t sizetRoom = sizetUsed < static_cast<size_t>(REPORT_LINESIZE - 1) ? REPORT_LINESIZE - 1 - sizetUsed : 0;
        // A null value is written as an empty one.
        SStrNcat(szLine, sizeof(szLine), a_szValue ? a_szValue : "", sizetRoom);
        SStrCat(szLine, sizeof(szLine), a_szTail);
        Text(szLine);
    }

    COsFileReplacement& m_file;
};

namespace
{
// The first name with this id, or the id as "0x%06x".
void Label(const OsCfgName* a_posname, int32_t a_lId, int32_t a_lShown, char (&a_szLabel)[REPORT_LABELSIZE])
{
    // A name table ends at the first entry with a null name; a null table goes straight to the
    // hexadecimal label.
    for (const OsCfgName* prow = a_posname; prow && prow->m_szName; ++prow)
    {
        if (prow->m_lId == a_lId)
        {
            SStrCpy(a_szLabel, REPORT_LABELSIZE, prow->m_szName);
            return;
        }
    }
    // The shown number can differ from the searched id: local items search OS_CFG_LOCALBASE plus
    // their index but show only the index, so index 18 reads "0x000012".
    SStrPrintf(a_szLabel, REPORT_LABELSIZE, "0x%06x", static_cast<unsigned>(a_lShown));
}

// Copies every entry of the process environment block, one "name=value" line each, in the block's
// order, including entries whose name is empty; the block ends at an empty string.
bool WriteEnvironment(OsCfgReportFile& a_report)
{
    char* pszBlock = GetEnvironmentStringsA();
    if (!pszBlock) return false;
    for (const char* psz = pszBlock; *psz; psz += strlen(psz) + 1)
    {
        a_report.Text(psz);
        a_report.Text("\r\n");
    }
    FreeEnvironmentStringsA(pszBlock);
    return true;
}
}  // namespace

EOSSTS COsCfg::WriteReport(const char* a_szPath)
{
    // Without an implementation there is nothing to report.
    if (!HasImpl()) return OS_STS_FAILURE;
    return m_poscfgimpl->WriteReport(a_szPath);
}

EOSSTS COsCfgImpl::WriteReport(const char* a_szPath)
{
    char szFolder[OS_PATH_SIZE];
    // A null path writes the report into the configured log directory.
    OsFilePathCopy(szFolder, sizeof(szFolder), a_szPath ? a_szPath : Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
    EOSSTS sts = OsFileCreateDirectory(szFolder, nullptr);
    // A folder that already exists is no error.
    if (sts != OS_STS_SUCCESS && sts != OS_STS_EXISTS)
    {
        OSLOG(OS_LOG_ERROR, "Error creating...<%s>", szFolder);
        return OS_STS_CANNOTCREATE;
    }
    char szFile[OS_PATH_SIZE];
    SStrCpy(szFile, sizeof(szFile), szFolder);
    OsFilePathAppend(szFile, sizeof(szFile), "orboscfg");
    // Only utilities add "_" and their real model directory to the name, as in
    // orboscfg_<model>.txt; every other entity writes orboscfg.txt.
    if (m_eoscfgentity == OS_CFGENTITY_UTILITY || m_eoscfgentity == OS_CFGENTITY_APPUTILITY)
    {
        SStrCat(szFile, sizeof(szFile), "_");
        SStrCat(szFile, sizeof(szFile), Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
    }
    SStrCat(szFile, sizeof(szFile), ".txt");

    // The report is written whole beside the old one and replaces it in one
    // step: a report that cannot be completed leaves the previous one whole.
    COsFileReplacement file;
    if (file.Begin(szFile, 0) != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "Error creating...<%s>", szFile);
        return OS_STS_CANNOTCREATE;
    }
    OsCfgReportFile report(file);
    report.Text("\r\n*** Environmentals ***************************************\r\n\r\n");
    // Returning here skips the commit, so the new file never takes the old report's place.
    if (!WriteEnvironment(report)) return OS_STS_FAILURE;
    report.Text("\r\n*** OS Library Items *************************************\r\n");
    WriteStoreItems(report);
    WriteLocalItems(report);
    WriteFields(report);
    if (file.Commit() != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "Error creating...<%s>", szFile);
        return OS_STS_CANNOTCREATE;
    }
    return OS_STS_SUCCESS;
}

void COsCfgImpl::WriteStoreItems(OsCfgReportFile& a_report)
{
    char szLabel[REPORT_LABELSIZE];
    a_report.Text("\r\nOS_CFGSECTION_MAIN\r\n");
    // Main-section tags from 1 up to OS_CFGTAG_PRODUCTNAME, in tag order; a tag without a name in
    // s_aoscfgtag shows as its hex number.
    for (int32_t lTag = 1; lTag <= OS_CFGTAG_PRODUCTNAME; ++lTag)
    {
        Label(s_aoscfgtag, lTag, lTag, szLabel);
        a_report.Value(szLabel, Get(OS_CFGSECTION_MAIN, lTag));
    }
    a_report.Text("\r\nOS_CFGSECTION_SUPPORTEDSIZES\r\n");
    // Supported sizes are numbered from 0 by their offset from the first such tag, N00, N01 and
    // on, up to and including OS_CFG_TAGS.
    for (int32_t lTag = OS_CFGTAG_SUPPORTEDSIZE_FIRST; lTag <= OS_CFG_TAGS; ++lTag)
    {
        SStrPrintf(szLabel, sizeof(szLabel), "N%02d", static_cast<int>(lTag - OS_CFGTAG_SUPPORTEDSIZE_FIRST));
        a_report.Value(szLabel, Get(OS_CFGSECTION_SUPPORTEDSIZES, lTag));
    }
    a_report.Text("\r\nOS_CFGSECTION_ORB_ALL\r\n");
    // The quantization tags lie between their first tag and the first supported-size tag.
    for (int32_t lTag = OS_CFGTAG_JPEGQUANTIZATION_FIRST; lTag < OS_CFGTAG_SUPPORTEDSIZE_FIRST; ++lTag)
    {
        int32_t lOffset = lTag - OS_CFGTAG_JPEGQUANTIZATION_FIRST;
        // The tags alternate Y and CBCR, and each pair is numbered five times its index: offsets
        // 0, 1, 2, 3 read Y_00, CBCR_00, Y_05, CBCR_05.
        SStrPrintf(szLabel, sizeof(szLabel), "OS_CFGTAG_JPEGQUANTIZATION_%s_%02d", lOffset % 2 ? "CBCR" : "Y",
                   static_cast<int>(lOffset / 2 * 5));
        a_report.Value(szLabel, Get(OS_CFGSECTION_ORB_ALL, lTag));
    }
}

void COsCfgImpl::WriteLocalItems(OsCfgReportFile& a_report)
{
    // Without local data the section says so and lists nothing.
    if (!m_ppszLocalData)
    {
        a_report.Text("\r\n*** There are no local items ************************\r\n");
        return;
    }
    a_report.Text("\r\n*** Local Items *************************************\r\n");
    // Local sections and tags are counted from 1: index 0 is never written, and the counts are
    // exclusive bounds.
    for (int32_t lSection = 1; lSection < m_lLocalSections; ++lSection)
    {
        char szLabel[REPORT_LABELSIZE];
        Label(m_posLocalSections, OS_CFG_LOCALBASE + lSection, lSection, szLabel);
        // Each section opens with its name in brackets on a line of its own, like an INI section.
        a_report.Field("\r\n[%s]\r\n", szLabel);
        for (int32_t lTag = 1; lTag < m_lLocalTags; ++lTag)
        {
            Label(m_posLocalTags, OS_CFG_LOCALBASE + lTag, lTag, szLabel);
            // Every tag is listed under every section, so a section shows all local tags, set or
            // not.
            a_report.Value(szLabel, Get(OS_CFG_LOCALBASE + lSection, OS_CFG_LOCALBASE + lTag));
        }
    }
}

void COsCfgImpl::WriteFields(OsCfgReportFile& a_report)
{
    a_report.Text("\r\n*** Directories *************************************\r\n");
    a_report.Text("\r\n");
    // Each format is a field name padded to one column and "<%s>"; a value too long for the line
    // is cut while ">\r\n" stays.
    const struct
    {
        const char* m_szFormat;
        const char* m_szValue;
    } afields[] = {
        {"m_szHomeDirectory          = <%s>\r\n", m_szHomeDirectory},
        {"m_szRootCommonDirectory    = <%s>\r\n", m_szRootCommonDirectory},
        {"m_szCommonDirectory        = <%s>\r\n", m_szCommonDirectory},
        {"m_szDesktopDirectory       = <%s>\r\n", m_szDesktopDirectory},
        {"m_szUserDirectory          = <%s>\r\n", m_szUserDirectory},
        {"m_szUserRootDirectory      = <%s>\r\n", m_szUserRootDirectory},
        {"m_szModelDirectory         = <%s>\r\n", m_szModelDirectory},
        {"m_szModelDirectoryReal     = <%s>\r\n", m_szModelDirectoryReal},
        {"m_szMultimediaDirectory    = <%s>\r\n", m_szMultimediaDirectory},
        {"m_szPrettyFamilyName       = <%s>\r\n", m_szPrettyFamilyName},
        {"m_szLibraryPath            = <%s>\r\n", m_szLibraryPath},
        {"m_szLibraryName            = <%s>\r\n", m_szLibraryName},
        {"m_szFileData               = <%s>\r\n", m_szFileData},
        {"m_szUnitsBehavior          = <%s>\r\n", m_szUnitsBehavior},
        {"m_szFwDirectory            = <%s>\r\n", m_szFwDirectory},
        {"m_szPelkoDirectory         = <%s>\r\n", m_szPelkoDirectory},
        {"m_szUiDirectory            = <%s>\r\n", m_szUiDirectory},
        {"m_szSystemDirectory        = <%s>\r\n", m_szSystemDirectory},
        {"m_szLogDirectory           = <%s>\r\n", m_szLogDirectory},
        {"m_szTmpDirectory           = <%s>\r\n", m_szTmpDirectory},
        {"m_szLogTimeStamp           = <%s>\r\n", m_szLogTimeStamp},
        {"m_szDriverDirectory        = <%s>\r\n", m_szDriverDirectory},
        {"m_szConfigFilename         = <%s>\r\n", m_szConfigFilename},
        {"m_szConfigFilenameConstIni = <%s>\r\n", m_szConfigFilenameConstIni},
        {"m_szLogFilename            = <%s>\r\n", m_szLogFilename},
        {"m_szGuiFilename            = <%s>\r\n", m_szGuiFilename},
        {"m_szSimulatorFilename      = <%s>\r\n", m_szSimulatorFilename},
    };
    // Fields are written in the table's order.
    for (const auto& field : afields) a_report.Field(field.m_szFormat, field.m_szValue);
}
