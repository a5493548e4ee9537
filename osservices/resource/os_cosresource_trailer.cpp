// COsResourceTrailer: reading and changing the slots of a trailer block.
#include "os_cosresource_trailer.h"
#include "os_cosstring.h"

#include <cstring>

namespace
{
const uint32_t OS_RESOURCE_SLOTOFFSETAT = 32;
const uint32_t OS_RESOURCE_SLOTSIZEAT = 40;

// Numbers in the block are little-endian whatever the processor.
uint64_t ReadU64(const uint8_t* a_pb)
{
    uint64_t u64 = 0;
    for (int i = 7; i >= 0; --i) u64 = (u64 << 8) | a_pb[i];
    return u64;
}

void WriteU64(uint8_t* a_pb, uint64_t a_u64)
{
    for (int i = 0; i < 8; ++i) a_pb[i] = static_cast<uint8_t>(a_u64 >> (8 * i));
}

char FoldAscii(char a_ch)
{
    return (a_ch >= 'a' && a_ch <= 'z') ? static_cast<char>(a_ch - 'a' + 'A') : a_ch;
}

// Compares at most a_lCount bytes without regard to ASCII case; other bytes
// (UTF-8 sequences) compare as they are, whatever the C runtime's locale.
bool SameName(const char* a_szStored, const char* a_szName, int32_t a_lCount)
{
    for (int32_t l = 0; l < a_lCount; ++l)
    {
        if (FoldAscii(a_szStored[l]) != FoldAscii(a_szName[l])) return false;
        if (!a_szStored[l]) return true;
    }
    return true;
}
}  // namespace

void COsResourceTrailer::Reset()
{
    memset(m_abBlock, 0, sizeof(m_abBlock));
    memcpy(m_abBlock + OS_RESOURCE_MARKEROFFSET, OS_RESOURCE_MARKER, OS_RESOURCE_MARKERSIZE);
}

bool COsResourceTrailer::HasMarker() const
{
    return memcmp(m_abBlock + OS_RESOURCE_MARKEROFFSET, OS_RESOURCE_MARKER, OS_RESOURCE_MARKERSIZE) == 0;
}

const char* COsResourceTrailer::Name(int32_t a_lSlot) const
{
    return reinterpret_cast<const char*>(Slot(a_lSlot));
}

uint64_t COsResourceTrailer::Offset(int32_t a_lSlot) const
{
    return ReadU64(Slot(a_lSlot) + OS_RESOURCE_SLOTOFFSETAT);
}

uint64_t COsResourceTrailer::Size(int32_t a_lSlot) const
{
    return ReadU64(Slot(a_lSlot) + OS_RESOURCE_SLOTSIZEAT);
}

void COsResourceTrailer::SetName(int32_t a_lSlot, const char* a_szName)
{
    SStrNcpy(reinterpret_cast<char*>(Slot(a_lSlot)), OS_RESOURCE_SLOTNAMESIZE, a_szName,
             OS_RESOURCE_SLOTNAMESIZE - 1);
}

void COsResourceTrailer::SetOffset(int32_t a_lSlot, uint64_t a_u64Offset)
{
    WriteU64(Slot(a_lSlot) + OS_RESOURCE_SLOTOFFSETAT, a_u64Offset);
}

void COsResourceTrailer::SetSize(int32_t a_lSlot, uint64_t a_u64Size)
{
    WriteU64(Slot(a_lSlot) + OS_RESOURCE_SLOTSIZEAT, a_u64Size);
}

void COsResourceTrailer::Clear(int32_t a_lSlot)
{
    memset(Slot(a_lSlot), 0, OS_RESOURCE_SLOTSIZE);
}

int32_t COsResourceTrailer::UsedCount() const
{
    int32_t lCount = 0;
    while (lCount < OS_RESOURCE_TOPSLOT && Name(OS_RESOURCE_TOPSLOT - lCount)[0]) ++lCount;
    return lCount;
}

int32_t COsResourceTrailer::Find(const char* a_szName) const
{
    // The name as SetName would store it, so that a name too long for a slot
    // still finds the slot it was stored in.
    char szKey[OS_RESOURCE_SLOTNAMESIZE];
    SStrNcpy(szKey, sizeof(szKey), a_szName, OS_RESOURCE_SLOTNAMESIZE - 1);
    int32_t lLowest = OS_RESOURCE_TOPSLOT - UsedCount();
    for (int32_t lSlot = OS_RESOURCE_TOPSLOT; lSlot > lLowest; --lSlot)
    {
        if (SameName(Name(lSlot), szKey, OS_RESOURCE_SLOTNAMESIZE)) return lSlot;
    }
    return 0;
}

void COsResourceTrailer::Remove(int32_t a_lSlot)
{
    int32_t lLowest = OS_RESOURCE_TOPSLOT - UsedCount() + 1;
    for (int32_t lSlot = a_lSlot; lSlot > lLowest; --lSlot)
    {
        memcpy(Slot(lSlot), Slot(lSlot - 1), OS_RESOURCE_SLOTSIZE);
    }
    Clear(lLowest);
}

void COsResourceTrailer::ClearBelowRun()
{
    for (int32_t lSlot = OS_RESOURCE_TOPSLOT - UsedCount(); lSlot >= 1; --lSlot) Clear(lSlot);
}
