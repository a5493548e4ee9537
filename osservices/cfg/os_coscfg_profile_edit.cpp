// Changing cached profiles and writing them back.
#include "os_coscfg_profile_cache.h"
#include "os_cosfile.h"
#include "os_cosstring.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Opens a gap of a_sizetBytes at a_pszAt by moving the rest of the data up;
// false, changing nothing, when the data would no longer fit the buffer.
bool OpenGap(OsProfileSlot* a_pslot, char* a_pszAt, size_t a_sizetBytes)
{
    char* pszEnd = OsProfileDataEnd(a_pslot);
    if (static_cast<size_t>(pszEnd - a_pslot->m_achData) + a_sizetBytes > static_cast<size_t>(OS_PROFILE_DATASIZE))
        return false;
    memmove(a_pszAt + a_sizetBytes, a_pszAt, static_cast<size_t>(pszEnd - a_pszAt));
    return true;
}

// Inserts one line (with its zero byte) at a_pszAt.
bool InsertLine(OsProfileSlot* a_pslot, char* a_pszAt, const char* a_szFirst, const char* a_szSecond,
                const char* a_szThird)
{
    size_t sizetFirst = strlen(a_szFirst);
    size_t sizetSecond = strlen(a_szSecond);
    size_t sizetThird = strlen(a_szThird);
    size_t sizetLine = sizetFirst + sizetSecond + sizetThird + 1;
    if (!OpenGap(a_pslot, a_pszAt, sizetLine)) return false;
    memcpy(a_pszAt, a_szFirst, sizetFirst);
    memcpy(a_pszAt + sizetFirst, a_szSecond, sizetSecond);
    memcpy(a_pszAt + sizetFirst + sizetSecond, a_szThird, sizetThird);
    a_pszAt[sizetLine - 1] = 0;
    return true;
}

// Replaces the value of a key line; the following lines move to follow it.
bool ReplaceValue(OsProfileSlot* a_pslot, char* a_pszLine, const char* a_szKey, const char* a_szValue)
{
    char* pszValue = a_pszLine + strlen(a_szKey) + 1;
    size_t sizetOld = strlen(pszValue);
    size_t sizetNew = strlen(a_szValue);
    char* pszEnd = OsProfileDataEnd(a_pslot);
    size_t sizetUsed = static_cast<size_t>(pszEnd - a_pslot->m_achData);
    if (sizetNew > sizetOld && sizetUsed + (sizetNew - sizetOld) > static_cast<size_t>(OS_PROFILE_DATASIZE)) return false;
    char* pszRest = pszValue + sizetOld;   // the value's zero byte and what follows
    memmove(pszValue + sizetNew, pszRest, static_cast<size_t>(pszEnd - pszRest));
    memcpy(pszValue, a_szValue, sizetNew);
    if (sizetNew < sizetOld) memset(pszEnd - (sizetOld - sizetNew), 0, sizetOld - sizetNew);
    return true;
}

// Sets the key within a section whose header line is a_pszHeader.
bool SetInSection(OsProfileSlot* a_pslot, char* a_pszHeader, const char* a_szKey, const char* a_szValue)
{
    char* pszLastKey = a_pszHeader;
    char* psz = OsProfileNextLine(a_pszHeader);
    for (; *psz && *psz != '['; psz = OsProfileNextLine(psz))
    {
        if (OsProfileIsKeyOf(psz, a_szKey)) return ReplaceValue(a_pslot, psz, a_szKey, a_szValue);
        if (psz[0] != ';' && strchr(psz, '=')) pszLastKey = psz;
    }
    char* pszAt = *psz ? OsProfileNextLine(pszLastKey) : psz;
    return InsertLine(a_pslot, pszAt, a_szKey, "=", a_szValue);
}

bool AppendSection(OsProfileSlot* a_pslot, const char* a_szSection, const char* a_szKey, const char* a_szValue)
{
    char* pszEnd = OsProfileDataEnd(a_pslot);
    size_t sizetNeeded = strlen(a_szSection) + 3 + strlen(a_szKey) + strlen(a_szValue) + 2;
    if (static_cast<size_t>(pszEnd - a_pslot->m_achData) + sizetNeeded > static_cast<size_t>(OS_PROFILE_DATASIZE))
        return false;
    InsertLine(a_pslot, pszEnd, "[", a_szSection, "]");
    return InsertLine(a_pslot, OsProfileNextLine(pszEnd), a_szKey, "=", a_szValue);
}

bool IsKeyLine(const char* a_szLine)
{
    return a_szLine[0] != ';' && strchr(a_szLine, '=') != nullptr;
}

// Collects the text of a file before it goes to disk, so that the whole file
// is one write. Given no buffer it only counts the bytes; given one that is
// too small (the exact size could not be allocated) it writes each time the
// buffer is full.
class TextSink
{
public:
    TextSink(COsFileReplacement* a_pfile, char* a_pchBuffer, size_t a_sizetCapacity)
        : m_pfile(a_pfile), m_pchBuffer(a_pchBuffer), m_sizetCapacity(a_sizetCapacity)
    {
    }

    void Put(const char* a_pch, size_t a_sizetBytes)
    {
        if (!m_pchBuffer)
        {
            m_sizetCounted += a_sizetBytes;
            return;
        }
        while (a_sizetBytes && m_bWritten)
        {
            size_t sizetTake = m_sizetCapacity - m_sizetUsed;
            if (sizetTake > a_sizetBytes) sizetTake = a_sizetBytes;
            memcpy(m_pchBuffer + m_sizetUsed, a_pch, sizetTake);
            m_sizetUsed += sizetTake;
            a_pch += sizetTake;
            a_sizetBytes -= sizetTake;
            if (m_sizetUsed == m_sizetCapacity) Flush();
        }
    }

    bool Flush()
    {
        if (m_sizetUsed && m_bWritten) m_bWritten = m_pfile->Write(m_pchBuffer, static_cast<uint32_t>(m_sizetUsed));
        m_sizetUsed = 0;
        return m_bWritten;
    }

    size_t Counted() const { return m_sizetCounted; }

private:
    COsFileReplacement* m_pfile;
    char* m_pchBuffer;
    size_t m_sizetCapacity;
    size_t m_sizetUsed = 0;
    size_t m_sizetCounted = 0;
    bool m_bWritten = true;
};

// The lines of a slot as they are written: each followed by CR LF, and an
// empty line before any other line that follows a key line, and between
// section headers that follow one another.
void PutLines(OsProfileSlot* a_pslot, TextSink& a_sink)
{
    int iHeaders = 0;
    bool bBlankPending = false;
    for (char* psz = OsProfileFirstLine(a_pslot); *psz; psz = OsProfileNextLine(psz))
    {
        bool bKey = IsKeyLine(psz);
        if (psz[0] == '[') ++iHeaders;
        if (iHeaders > 1)
        {
            bKey = false;
            bBlankPending = true;
        }
        if (!bKey && bBlankPending)
        {
            iHeaders = psz[0] == '[' ? 1 : 0;
            bBlankPending = false;
            a_sink.Put("\r\n", 2);
        }
        a_sink.Put(psz, strlen(psz));
        a_sink.Put("\r\n", 2);
        bBlankPending = bBlankPending || bKey;
    }
}
}  // namespace

EOSSTS OsProfileSet(const char* a_szFile, const char* a_szSection, const char* a_szKey, const char* a_szValue)
{
    if (!a_szFile || !a_szSection || !a_szKey || !a_szValue) return OS_STS_FAILURE;
    if (!OsProfilePathFits(a_szFile)) return OS_STS_BADARGUMENT;

    // A cached copy is changed as it is; a file not cached yet is loaded under
    // the same hold of the lock as the change, so no other thread can evict it
    // in between.
    OsProfileLock lock;
    EOSSTS sts = OS_STS_SUCCESS;
    OsProfileSlot* pslot = OsProfileCached(a_szFile, false, &sts);
    if (!pslot)
    {
        OSLOG(OS_LOG_ERROR, "failed to create profile...<%s>", a_szFile);
        return sts;
    }
    char* pszHeader = OsProfileFindSection(pslot, a_szSection);
    if (pszHeader && !a_szKey[0])
    {
        OSLOG(OS_LOG_ERROR, "bad key...<%s>", a_szFile);
        return OS_STS_FAILURE;
    }
    bool bSet = pszHeader ? SetInSection(pslot, pszHeader, a_szKey, a_szValue)
                          : AppendSection(pslot, a_szSection, a_szKey, a_szValue);
    if (!bSet) return OS_STS_FAILURE;   // the data would not fit: the copy is unchanged
    pslot->m_lDirty = 1;
    return OS_STS_SUCCESS;
}

// The new text goes to a file beside the profile and replaces it whole: a
// kill or a full disk during the write leaves the old profile as it was.
EOSSTS OsProfileWriteSlot(OsProfileSlot* a_pslot)
{
    // The text is counted, built whole and written in one call. Without
    // memory for all of it, a small buffer on the stack takes it in pieces.
    TextSink counter(nullptr, nullptr, 0);
    PutLines(a_pslot, counter);
    COsFileReplacement file;
    if (file.Begin(a_pslot->m_szPath, static_cast<uint32_t>(counter.Counted())) != OS_STS_SUCCESS)
    {
        OSLOG_DEBUG("Could not truncate the file, it might be readonly...<%s>", a_pslot->m_szPath);
        SetLastError(0);
        return OS_STS_FAILURE;
    }
    char* pchText = counter.Counted() ? static_cast<char*>(malloc(counter.Counted())) : nullptr;
    char achPiece[4096];
    TextSink sink(&file, pchText ? pchText : achPiece, pchText ? counter.Counted() : sizeof(achPiece));
    PutLines(a_pslot, sink);
    sink.Flush();
    free(pchText);
    EOSSTS sts = file.Commit();
    SetLastError(0);
    if (sts != OS_STS_SUCCESS) return OS_STS_FAILURE;
    a_pslot->m_lDirty = 0;
    // Our own write is no change from elsewhere: the next read must not reload
    // over later sets. Its time comes from the new version itself: read back
    // by path it could be another process's save made right after ours, which
    // would then never be read.
    OsProfileRecordVersion(a_pslot, file.Written());
    return OS_STS_SUCCESS;
}

EOSSTS OsProfileWrite(const char* a_szFile)
{
    if (!a_szFile) return OS_STS_FAILURE;
    if (!OsProfilePathFits(a_szFile)) return OS_STS_BADARGUMENT;
    OSLOG_DEBUG("trying to write profile...<%s>", a_szFile);
    OsProfileLock lock;
    char szPath[OS_PATH_SIZE];
    OsFilePathCopy(szPath, sizeof(szPath), a_szFile);
    OsProfileSlot* pslot = nullptr;
    for (OsProfileSlot* pcandidate : s_aoscfgprofile)
        if (!pslot && pcandidate && _stricmp(pcandidate->m_szPath, szPath) == 0) pslot = pcandidate;
    if (!pslot)
    {
        OSLOG(OS_LOG_ERROR, "s_aoscfgprofile is full...sorry...<%s>", a_szFile);
        return OS_STS_FAILURE;
    }
    if (!pslot->m_lDirty) return OS_STS_SUCCESS;
    if (OsProfileWriteSlot(pslot) != OS_STS_SUCCESS) return OS_STS_FAILURE;
    OSLOG_DEBUG("profile successfully written...<%s>", a_szFile);
    return OS_STS_SUCCESS;
}
