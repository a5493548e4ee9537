// COsMemSlotIndex: a bit per slot for the free ones, and a small hash table
// from address to slot, kept beside the tracking table so that allocation and
// release cost the same with 1 or 1,000 blocks live.
//
// The index does not read the blocks themselves: a caller may hand any
// address to a release, a movable global block is a handle and a mapped
// pointer may sit at the end of its view, so nothing stored in or behind the
// caller's memory could be trusted or even safely read.
#include "os_cosmem_slotindex.h"

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace
{
// Index of the lowest set bit of a non-zero word.
uint32_t LowestSetBit(uint32_t a_u32Word)
{
#if defined(_MSC_VER)
    unsigned long ulIndex = 0;
    _BitScanForward(&ulIndex, a_u32Word);
    return static_cast<uint32_t>(ulIndex);
#else
    return static_cast<uint32_t>(__builtin_ctz(a_u32Word));
#endif
}
}  // namespace

int32_t COsMemSlotIndex::FirstFree() const
{
    if (m_u32Full == 0xFFFFFFFFu) return -1;
    uint32_t u32Word = LowestSetBit(~m_u32Full);
    return static_cast<int32_t>(u32Word * 32 + LowestSetBit(~m_au32Used[u32Word]));
}

uint32_t COsMemSlotIndex::Home(const void* a_pvMem)
{
    // Blocks are at least 8-byte aligned: drop the low bits, fold the upper
    // half of a 64-bit address in, and let a Fibonacci multiplier spread the
    // regular strides of a heap over the buckets.
    uint64_t u64Address = reinterpret_cast<uintptr_t>(a_pvMem);
    uint32_t u32Key = static_cast<uint32_t>(u64Address >> 3) ^ static_cast<uint32_t>(u64Address >> 32);
    return (u32Key * 0x9E3779B1u) >> 21;   // 11 bits: 2048 buckets
}

void COsMemSlotIndex::Enter(int32_t a_lSlot, void* const* a_apvSlot)
{
    m_au32Used[a_lSlot / 32] |= 1u << (a_lSlot % 32);
    if (m_au32Used[a_lSlot / 32] == 0xFFFFFFFFu) m_u32Full |= 1u << (a_lSlot / 32);

    uint32_t u32Bucket = Home(a_apvSlot[a_lSlot]);
    while (m_au16Bucket[u32Bucket]) u32Bucket = (u32Bucket + 1) % BUCKETS;
    m_au16Bucket[u32Bucket] = static_cast<uint16_t>(a_lSlot + 1);
}

// The bucket that holds the slot; the slot must be entered.
uint32_t COsMemSlotIndex::BucketOf(int32_t a_lSlot, void* const* a_apvSlot) const
{
    uint32_t u32Bucket = Home(a_apvSlot[a_lSlot]);
    while (m_au16Bucket[u32Bucket] != a_lSlot + 1) u32Bucket = (u32Bucket + 1) % BUCKETS;
    return u32Bucket;
}

void COsMemSlotIndex::Leave(int32_t a_lSlot, void* const* a_apvSlot)
{
    m_au32Used[a_lSlot / 32] &= ~(1u << (a_lSlot % 32));
    m_u32Full &= ~(1u << (a_lSlot / 32));

    // Close the gap the way linear probing needs it: every later bucket of the
    // run whose home lies outside (gap, bucket] moves into the gap, so that no
    // lookup stops at an empty bucket before reaching its entry.
    uint32_t u32Gap = BucketOf(a_lSlot, a_apvSlot);
    uint32_t u32Bucket = u32Gap;
    for (;;)
    {
        u32Bucket = (u32Bucket + 1) % BUCKETS;
        uint16_t u16Entry = m_au16Bucket[u32Bucket];
        if (!u16Entry) break;
        uint32_t u32Home = Home(a_apvSlot[u16Entry - 1]);
        bool bStays = (u32Gap < u32Bucket) ? (u32Gap < u32Home && u32Home <= u32Bucket)
                                           : (u32Gap < u32Home || u32Home <= u32Bucket);
        if (bStays) continue;
        m_au16Bucket[u32Gap] = u16Entry;
        u32Gap = u32Bucket;
    }
    m_au16Bucket[u32Gap] = 0;
}

int32_t COsMemSlotIndex::Find(const void* a_pvMem, void* const* a_apvSlot) const
{
    // The whole run is walked: with the same address in several slots the
    // lowest of them is the one a walk over the slot table would meet first.
    int32_t lFound = -1;
    for (uint32_t u32Bucket = Home(a_pvMem); m_au16Bucket[u32Bucket]; u32Bucket = (u32Bucket + 1) % BUCKETS)
    {
        int32_t lSlot = m_au16Bucket[u32Bucket] - 1;
        if (a_apvSlot[lSlot] == a_pvMem && (lFound < 0 || lSlot < lFound)) lFound = lSlot;
    }
    return lFound;
}
