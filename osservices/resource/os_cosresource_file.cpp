// COsResourceImpl: resources appended to any file behind a trailer block
// (layout in os_cosresource_trailer.h).
//
// An update reads the whole file once, decides the new slots, and only then
// writes the new file whole beside it (the content up to where it ends, the
// data blocks and the trailer) and puts it in place in one step: a kill or a
// full disk leaves the old file with every resource it stored. Everything
// that can refuse the change (a damaged trailer, no free slot, a file too
// large) is checked before anything is written.
#include "os_cosfile.h"
#include "os_cosmem.h"
#include "os_cosresource_impl.h"
#include "os_cosresource_trailer.h"

#include <cstring>

namespace
{
// The file object positions with signed 32-bit distances: a file must stay below 2 GB.
const uint32_t OS_RESOURCE_FILEMAX = 0x7FFFFFFF;

// The copy of the whole file, from the tracked allocator, released on every path.
class COsResourceFileCopy
{
public:
    COsResourceFileCopy() : m_pb(nullptr), m_u32Length(0) {}
    ~COsResourceFileCopy()
    {
        if (m_pb && g_posmem) g_posmem->OsMemFree(m_pb, OS_HERE, OS_LOG_MEMORY, true);
    }
    COsResourceFileCopy(const COsResourceFileCopy&) = delete;
    COsResourceFileCopy& operator=(const COsResourceFileCopy&) = delete;

    uint8_t* m_pb;
    uint32_t m_u32Length;
};

// The slots as they will be written, with where each slot's data comes from:
// the caller's data for the changed slot, the file copy for the others.
struct OsResourceTail
{
    COsResourceTrailer m_trailer;
    const uint8_t* m_apbData[OS_RESOURCE_TOPSLOT + 1];
    uint32_t m_au32Size[OS_RESOURCE_TOPSLOT + 1];
    uint32_t m_u32Base;   // where the file's own content ends
};

EOSSTS ReadWholeFile(COsFile& a_osfileBinary, const char* a_szFilename, COsResourceFileCopy* a_pcopy)
{
    a_osfileBinary.GetSize(&a_pcopy->m_u32Length);
    if (a_pcopy->m_u32Length > OS_RESOURCE_FILEMAX)
    {
        OSLOG(OS_LOG_ERROR, "file too large...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }
    // One byte at least: an empty file still gets a block to read into.
    uint32_t u32Alloc = a_pcopy->m_u32Length ? a_pcopy->m_u32Length : 1;
    if (g_posmem)
        a_pcopy->m_pb = static_cast<uint8_t*>(g_posmem->OsMemAlloc(u32Alloc, OS_HERE, OS_LOG_MEMORY, true, nullptr));
    if (!a_pcopy->m_pb)
    {
        OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }
    // The size shows only its low 32 bits: a byte behind them means the file
    // is larger than it says, and its end is not where the trailer is looked for.
    uint32_t u32Read = 0;
    uint8_t bMore = 0;
    uint32_t u32More = 0;
    if (a_osfileBinary.Read(a_pcopy->m_pb, a_pcopy->m_u32Length, &u32Read) != OS_STS_SUCCESS ||
        u32Read != a_pcopy->m_u32Length || a_osfileBinary.Read(&bMore, 1, &u32More) != OS_STS_SUCCESS || u32More)
    {
        OSLOG(OS_LOG_ERROR, "osfileBinary.Read failed...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}

// True when the used slots describe the layout an update writes: every name
// ends within its 32 bytes, and the blocks follow one another without gap or
// overlap from slot 62's offset up to the trailer. Anything else would make a
// rewrite hand one slot's bytes to another, or read outside the copy.
bool BlocksFollowOneAnother(const COsResourceTrailer& a_trailer, uint32_t a_u32DataEnd)
{
    int32_t lUsed = a_trailer.UsedCount();
    if (!lUsed) return true;
    uint64_t u64Next = a_trailer.Offset(OS_RESOURCE_TOPSLOT);
    if (u64Next > a_u32DataEnd) return false;
    for (int32_t lSlot = OS_RESOURCE_TOPSLOT; lSlot > OS_RESOURCE_TOPSLOT - lUsed; --lSlot)
    {
        if (!memchr(a_trailer.Name(lSlot), 0, OS_RESOURCE_SLOTNAMESIZE)) return false;
        uint64_t u64Size = a_trailer.Size(lSlot);
        if (a_trailer.Offset(lSlot) != u64Next || u64Size > a_u32DataEnd - u64Next) return false;
        u64Next += u64Size;
    }
    return u64Next == a_u32DataEnd;
}

// Takes the trailer from the end of the copy, or starts a fresh one when the
// file has none. A trailer whose slots do not describe the layout an update
// writes is refused as damaged.
bool TakeTrailer(const COsResourceFileCopy& a_copy, OsResourceTail* a_ptail)
{
    COsResourceTrailer& trailer = a_ptail->m_trailer;
    uint32_t u32Length = a_copy.m_u32Length;
    if (u32Length < OS_RESOURCE_TRAILERSIZE)
    {
        trailer.Reset();
        a_ptail->m_u32Base = u32Length;
        return true;
    }
    memcpy(trailer.m_abBlock, a_copy.m_pb + u32Length - OS_RESOURCE_TRAILERSIZE, OS_RESOURCE_TRAILERSIZE);
    if (!trailer.HasMarker())
    {
        trailer.Reset();
        a_ptail->m_u32Base = u32Length;
        return true;
    }

    uint32_t u32DataEnd = u32Length - OS_RESOURCE_TRAILERSIZE;
    if (!BlocksFollowOneAnother(trailer, u32DataEnd)) return false;
    // The block is written back with the used run and nothing else below it.
    trailer.ClearBelowRun();
    int32_t lUsed = trailer.UsedCount();
    for (int32_t lSlot = OS_RESOURCE_TOPSLOT; lSlot > OS_RESOURCE_TOPSLOT - lUsed; --lSlot)
    {
        a_ptail->m_apbData[lSlot] = a_copy.m_pb + trailer.Offset(lSlot);
        a_ptail->m_au32Size[lSlot] = static_cast<uint32_t>(trailer.Size(lSlot));
    }
    // A trailer without used slots stores nothing: the content ends where it
    // starts (taking slot 62's empty offset would cut the whole file away).
    a_ptail->m_u32Base = lUsed ? static_cast<uint32_t>(trailer.Offset(OS_RESOURCE_TOPSLOT)) : u32DataEnd;
    return true;
}

// Adds, replaces or removes the named resource in the slots. False when a new
// name finds no free slot.
bool ApplyChange(OsResourceTail* a_ptail, const char* a_szResourceName, uint32_t a_u32Size, const void* a_pvData)
{
    COsResourceTrailer& trailer = a_ptail->m_trailer;
    int32_t lSlot = trailer.Find(a_szResourceName);
    bool bData = a_pvData && a_u32Size;
    if (lSlot && !bData)
    {
        // The slots below move up by one, and their data sources with them.
        int32_t lLowest = OS_RESOURCE_TOPSLOT - trailer.UsedCount() + 1;
        for (int32_t l = lSlot; l > lLowest; --l)
        {
            a_ptail->m_apbData[l] = a_ptail->m_apbData[l - 1];
            a_ptail->m_au32Size[l] = a_ptail->m_au32Size[l - 1];
        }
        trailer.Remove(lSlot);
        return true;
    }
    if (!lSlot && bData)
    {
        int32_t lUsed = trailer.UsedCount();
        if (lUsed == OS_RESOURCE_TOPSLOT)
        {
            OSLOG(OS_LOG_ERROR, "no free slots...");
            return false;
        }
        lSlot = OS_RESOURCE_TOPSLOT - lUsed;
        trailer.Clear(lSlot);
        trailer.SetName(lSlot, a_szResourceName);
    }
    if (lSlot && bData)
    {
        a_ptail->m_apbData[lSlot] = static_cast<const uint8_t*>(a_pvData);
        a_ptail->m_au32Size[lSlot] = a_u32Size;
    }
    return true;
}

// The length of the file once the tail is written.
uint64_t NewLength(const OsResourceTail& a_tail)
{
    int32_t lUsed = a_tail.m_trailer.UsedCount();
    uint64_t u64Length = a_tail.m_u32Base;
    for (int32_t lSlot = OS_RESOURCE_TOPSLOT; lSlot > OS_RESOURCE_TOPSLOT - lUsed; --lSlot)
        u64Length += a_tail.m_au32Size[lSlot];
    return lUsed ? u64Length + OS_RESOURCE_TRAILERSIZE : u64Length;
}

// Writes the file's own content, every used slot's data from slot 62 down,
// one block after the other, then the trailer with the new offsets. With no
// slot in use the file ends with its own content.
bool WriteWhole(COsFileReplacement& a_file, const COsResourceFileCopy& a_copy, OsResourceTail* a_ptail)
{
    COsResourceTrailer& trailer = a_ptail->m_trailer;
    a_file.Write(a_copy.m_pb, a_ptail->m_u32Base);
    int32_t lUsed = trailer.UsedCount();
    uint64_t u64Offset = a_ptail->m_u32Base;
    for (int32_t lSlot = OS_RESOURCE_TOPSLOT; lSlot > OS_RESOURCE_TOPSLOT - lUsed; --lSlot)
    {
        a_file.Write(a_ptail->m_apbData[lSlot], a_ptail->m_au32Size[lSlot]);
        trailer.SetOffset(lSlot, u64Offset);
        trailer.SetSize(lSlot, a_ptail->m_au32Size[lSlot]);
        u64Offset += a_ptail->m_au32Size[lSlot];
    }
    if (lUsed) a_file.Write(trailer.m_abBlock, OS_RESOURCE_TRAILERSIZE);
    // A failed write above is the commit's failure: it removes the new version.
    return a_file.Commit() == OS_STS_SUCCESS;
}

// Reads the file through a_osfileBinary, which is closed before the new
// version takes the file's name (a replace waits for every open handle that
// does not share delete).
EOSSTS Rewrite(COsFile& a_osfileBinary, const char* a_szFilename, const char* a_szResourceName, uint32_t a_u32Size,
               const void* a_pvData)
{
    COsResourceFileCopy copy;
    EOSSTS sts = ReadWholeFile(a_osfileBinary, a_szFilename, &copy);
    a_osfileBinary.Close();
    if (sts != OS_STS_SUCCESS) return sts;

    OsResourceTail tail{};
    if (!TakeTrailer(copy, &tail))
    {
        OSLOG(OS_LOG_ERROR, "damaged resource trailer...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }
    if (!ApplyChange(&tail, a_szResourceName, a_u32Size, a_pvData)) return OS_STS_FAILURE;
    uint64_t u64Length = NewLength(tail);
    if (u64Length > OS_RESOURCE_FILEMAX)
    {
        OSLOG(OS_LOG_ERROR, "file too large...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }
    COsFileReplacement file;
    if (file.Begin(a_szFilename, static_cast<uint32_t>(u64Length)) != OS_STS_SUCCESS || !WriteWhole(file, copy, &tail))
    {
        OSLOG(OS_LOG_ERROR, "Write failed...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }
    return OS_STS_SUCCESS;
}
}  // namespace

EOSSTS COsResourceImpl::UpdateTrailer(const char* a_szFilename, const char* a_szResourceName, uint32_t a_u32Size,
                                      const void* a_pvData)
{
    // Write access is asked for although the file is only read: a read-only
    // file is refused here, before anything is read or written. Another
    // updater's rename of the same file holds it for a moment: waited out.
    COsFile osfileBinary;
    OsFileHoldRetry retry;
    EOSSTS stsOpen = OS_STS_SUCCESS;
    do stsOpen = osfileBinary.Open(a_szFilename, OS_FILEOPEN_OPENEXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE);
    while (stsOpen == OS_STS_SHARINGVIOLATION && retry.Again(ERROR_SHARING_VIOLATION));
    if (stsOpen != OS_STS_SUCCESS)
    {
        OSLOG(OS_LOG_ERROR, "osfileBinary.Open...<%s>", a_szFilename);
        return OS_STS_FAILURE;
    }
    EOSSTS sts = Rewrite(osfileBinary, a_szFilename, a_szResourceName, a_u32Size, a_pvData);
    if (sts != OS_STS_SUCCESS) return sts;

    // The object starts afresh after an update, as after Release and FindClose.
    Release();
    FindClose();
    return OS_STS_SUCCESS;
}
