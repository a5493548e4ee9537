// Byte-range locks with a retry time, kept in the object's 64 lock slots.
#include "os_cosfile_impl.h"

namespace
{
// Byte-range locks on the open file, with the retry interval in milliseconds. LockRegion takes a
// free entry of m_aoslock, tries LockFile until the wait runs out, and records the range there
// only once it is held. UnlockRegion releases only a range recorded in an entry. ReleaseLocks
// unlocks every recorded range and frees all entries. TestRegion locks and unlocks at once.
// Entries match on exact offset and length, so an overlapping but different range is a separate
// lock. Offsets and lengths are 32-bit: every high word passed to the system is 0.
const int32_t LOCK_RETRYMS = 100;

// A length of 0 is refused here because an entry with length 0 is how FindSlot(0, 0) recognises a
// free one.
bool CheckRegion(uint32_t a_sizetRegion)
{
    if (a_sizetRegion != 0) return true;
    OSLOG(OS_LOG_ERROR, "a_sizetRegion must be greater than zero...");
    return false;
}
}  // namespace

// Needs an exact match on both values; called with (0, 0) it returns the first free entry, since
// no held range has length 0.
OsFileLockSlot* COsFileImpl::FindSlot(uint32_t a_sizetOffset, uint32_t a_sizetRegion)
{
    for (OsFileLockSlot& slot : m_aoslock)
    {
        if (slot.m_sizetRegion == a_sizetRegion && slot.m_sizetOffset == a_sizetOffset) return &slot;
    }
    return nullptr;
}

void COsFileImpl::ReleaseLocks()
{
    for (OsFileLockSlot& slot : m_aoslock)
    {
        if (slot.m_sizetRegion && IsOpen()) UnlockFile(m_hFile.Get(), slot.m_sizetOffset, 0, slot.m_sizetRegion, 0);
        // Entries are cleared even when no file is open, so every entry is free afterwards.
        slot.m_sizetOffset = 0;
        slot.m_sizetRegion = 0;
    }
}

EOSSTS COsFileImpl::LockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion, int32_t a_lWaitMs)
{
    if (!IsOpen())
    {
        OSLOG(OS_LOG_ERROR, "Need to open a file first...");
        return OS_STS_FAILURE;
    }
    if (!CheckRegion(a_sizetRegion)) return OS_STS_FAILURE;
    if (FindSlot(a_sizetOffset, a_sizetRegion)) return OS_STS_SUCCESS;   // this object holds it already
    OsFileLockSlot* pslot = FindSlot(0, 0);
    if (!pslot)
    {
        OSLOG(OS_LOG_ERROR, "lock slots are all full...");
        return OS_STS_FAILURE;
    }

    // One try per 100 ms of the wait, the first at once.
    bool bLocked = false;
    // The loop count comes from the wait: 250 ms gives lLeft 250, 150, 50, which is three tries
    // with a sleep after the first two only. A wait of 0 or less gives lLeft 100: one try and no
    // sleep.
    for (int32_t lLeft = a_lWaitMs > LOCK_RETRYMS ? a_lWaitMs : LOCK_RETRYMS; lLeft > 0; lLeft -= LOCK_RETRYMS)
    {
        bLocked = LockFile(m_hFile.Get(), a_sizetOffset, 0, a_sizetRegion, 0) != FALSE;
        if (bLocked) break;
        if (lLeft > LOCK_RETRYMS) Sleep(LOCK_RETRYMS);
    }
    if (!bLocked)
    {
        OSLOG_DEBUG("File is already locked...");
        // 4 rather than 1 lets the caller tell contention from misuse; the free entry stays free.
        return OS_STS_BUSY;
    }
    pslot->m_sizetOffset = a_sizetOffset;
    pslot->m_sizetRegion = a_sizetRegion;
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::UnlockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion)
{
    if (!IsOpen())
    {
        OSLOG(OS_LOG_ERROR, "Need to open a file first...");
        return OS_STS_FAILURE;
    }
    if (!CheckRegion(a_sizetRegion)) return OS_STS_FAILURE;
    OsFileLockSlot* pslot = FindSlot(a_sizetOffset, a_sizetRegion);
    if (pslot)
    {
        // The result of UnlockFile is not checked; the entry is freed either way.
        UnlockFile(m_hFile.Get(), a_sizetOffset, 0, a_sizetRegion, 0);
        pslot->m_sizetOffset = 0;
        pslot->m_sizetRegion = 0;
    }
    return OS_STS_SUCCESS;
}

EOSSTS COsFileImpl::TestRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion)
{
    // A range this object holds stays held: testing it must not give it away.
    if (IsOpen() && a_sizetRegion && FindSlot(a_sizetOffset, a_sizetRegion)) return OS_STS_SUCCESS;
    // The wait of 0 makes this a single try. It still needs a free entry, and on failure it
    // returns LockRegion's own status, 1 or 4.
    EOSSTS sts = LockRegion(a_sizetOffset, a_sizetRegion, 0);
    if (sts == OS_STS_SUCCESS) UnlockRegion(a_sizetOffset, a_sizetRegion);
    return sts;
}
