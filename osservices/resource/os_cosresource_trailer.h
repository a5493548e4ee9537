/// @file
/// The trailer block that ends a file carrying appended resources.
///
/// The file is its own content, then the data of each stored resource, then
/// this block of OS_RESOURCE_TRAILERSIZE bytes:
///   slot 0 (never used), slots 1..62 of 56 bytes each, the marker at 3528, zeros.
/// A slot: name (32 bytes, NUL-terminated), data offset from the start of the
/// file and data size (unsigned 64-bit little-endian each), 8 reserved bytes.
/// Slots are used from 62 downwards without gaps; an empty name ends the run.
/// Slot 62's data starts where the file's own content ends.
///
/// The block is kept as the bytes of the file, so that a rewrite changes only
/// the slots it must.
#pragma once

#include "os_cosbase.h"

/// Size of the trailer block in bytes.
const uint32_t OS_RESOURCE_TRAILERSIZE = 3584;
/// Size of one slot (name, offset, size).
const uint32_t OS_RESOURCE_SLOTSIZE = 56;
const int32_t OS_RESOURCE_TOPSLOT = 62;          ///< the first slot used
const int32_t OS_RESOURCE_SLOTNAMESIZE = 32;     ///< name bytes, terminator included
/// Where the marker lies in the block.
const uint32_t OS_RESOURCE_MARKEROFFSET = 3528;
/// The marker that tells a trailer from other data.
const char OS_RESOURCE_MARKER[] = "@!@orb@!@";
/// Its length without terminator.
const uint32_t OS_RESOURCE_MARKERSIZE = sizeof(OS_RESOURCE_MARKER) - 1;

/// The trailer block of a file with appended resources: a slot per resource and the marker. Plain bytes: one
/// thread per object. Slot numbers are not checked: 0 to OS_RESOURCE_TOPSLOT.
class COsResourceTrailer
{
public:
    /// A fresh block: no slot in use, the marker in place.
    void Reset();
    /// Whether the block carries the marker.
    /// @return true when "@!@orb@!@" lies at OS_RESOURCE_MARKEROFFSET.
    bool HasMarker() const;

    /// The resource name in a slot (empty: free slot).
    /// @param a_lSlot the slot.
    /// @return the name inside the block (valid while the object lives); read from a file, it may lack its
    /// terminator within the 32 bytes.
    const char* Name(int32_t a_lSlot) const;
    /// Where the slot's data begins in the file.
    /// @param a_lSlot the slot.
    /// @return the offset from the start of the file.
    uint64_t Offset(int32_t a_lSlot) const;
    /// The size of the slot's data.
    /// @param a_lSlot the slot.
    /// @return bytes.
    uint64_t Size(int32_t a_lSlot) const;
    /// Sets the slot's name, cut to 31 bytes (with a warning line).
    /// @param a_lSlot the slot.
    /// @param a_szName the name; null empties it (a warning line).
    void SetName(int32_t a_lSlot, const char* a_szName);
    /// Sets where the slot's data begins.
    /// @param a_lSlot the slot.
    /// @param a_u64Offset the offset from the start of the file.
    void SetOffset(int32_t a_lSlot, uint64_t a_u64Offset);
    /// Sets the size of the slot's data.
    /// @param a_lSlot the slot.
    /// @param a_u64Size bytes.
    void SetSize(int32_t a_lSlot, uint64_t a_u64Size);
    /// Frees a slot: all its 56 bytes become zero.
    /// @param a_lSlot the slot.
    void Clear(int32_t a_lSlot);

    /// Slots in use: the run from OS_RESOURCE_TOPSLOT down to the first empty name.
    /// @return 0 to 62.
    int32_t UsedCount() const;
    /// The used slot holding a_szName compared as it would be stored (cut to
    /// 31 bytes) and without regard to ASCII case; 0 when there is none.
    /// @param a_szName the name looked for; null finds nothing.
    /// @return the slot, or 0.
    int32_t Find(const char* a_szName) const;
    /// Takes a used slot out of the run: the slots below it move up by one.
    /// @param a_lSlot a slot of the used run.
    void Remove(int32_t a_lSlot);
    /// Clears every slot below the used run (slot 0 keeps its bytes): whatever
    /// lies there was never a resource, and must not become one when the run
    /// grows into it.
    void ClearBelowRun();

    /// The block as it lies at the end of the file.
    uint8_t m_abBlock[OS_RESOURCE_TRAILERSIZE];

private:
    uint8_t* Slot(int32_t a_lSlot) { return m_abBlock + OS_RESOURCE_SLOTSIZE * a_lSlot; }
    const uint8_t* Slot(int32_t a_lSlot) const { return m_abBlock + OS_RESOURCE_SLOTSIZE * a_lSlot; }
};
