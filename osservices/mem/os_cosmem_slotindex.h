/// @file
/// The tracking table's index: which slots are in use and which slot holds an
/// address, each answered in constant time instead of by a walk over the
/// 1024 slots. The slot table stays the authority: the index only ever names
/// candidate slots, and every answer is checked against the slot table.
#pragma once

#include <cstdint>

/// Which tracking slots are in use and which slot holds an address, answered in constant time. Not
/// synchronised: the manager uses it under its lock.
class COsMemSlotIndex
{
public:
    /// Slots of the tracking table.
    static const int32_t SLOTS = 1024;

    /// The lowest free slot, as a walk from the first slot would find it; -1 when all are in use.
    /// @return the slot, or -1.
    int32_t FirstFree() const;

    /// Enters a slot that has just received its (non-null) address in a_apvSlot.
    /// @param a_lSlot the slot, 0 to SLOTS - 1.
    /// @param a_apvSlot the slot table (SLOTS addresses).
    void Enter(int32_t a_lSlot, void* const* a_apvSlot);
    /// Takes a slot out while a_apvSlot still holds its address.
    /// @param a_lSlot the slot, 0 to SLOTS - 1.
    /// @param a_apvSlot the slot table.
    void Leave(int32_t a_lSlot, void* const* a_apvSlot);

    /// The lowest slot whose address is a_pvMem (several slots may hold the
    /// same address); -1 when none does.
    /// @param a_pvMem the address looked for.
    /// @param a_apvSlot the slot table, against which every candidate is checked.
    /// @return the slot, or -1.
    int32_t Find(const void* a_pvMem, void* const* a_apvSlot) const;

private:
    /// Open addressing with linear probing; twice as many buckets as slots
    /// keeps the probe runs short. A bucket holds its slot number plus one, 0 when empty.
    static const uint32_t BUCKETS = 2 * SLOTS;
    static uint32_t Home(const void* a_pvMem);
    uint32_t BucketOf(int32_t a_lSlot, void* const* a_apvSlot) const;

    /// Bit b of word w: slot 32 * w + b is in use. Bit w of m_u32Full: word w has no free slot.
    uint32_t m_au32Used[SLOTS / 32] = {};
    uint32_t m_u32Full = 0;
    uint16_t m_au16Bucket[BUCKETS] = {};
};
