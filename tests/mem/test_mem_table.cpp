// The tracking table, driven through Manage as the memory module's own operations do.
#include "test_mem.h"

#include <cstring>
#include <memory>

namespace
{
// Each test gets a fresh COsMemImpl using the run-time heap method, and reads the table through
// its pod arrays, where slot l of m_apvSlot belongs to entry l of m_aosmemitem.
class MemTable : public ::testing::Test
{
protected:
    void SetUp() override { m_posmemimpl.reset(new COsMemImpl(OS_MEM_METHOD_MALLOC, true)); }

    // The integer becomes the table's key pointer. The name is copied only when an entry came
    // back, so a refused addition leaves nothing written, and strcpy expects the name to fit
    // m_szName.
    OsMemItem* Add(uintptr_t a_uptrAddress, const char* a_szName = "")
    {
        OsMemItem* posmemitem = Manage(a_uptrAddress, nullptr, nullptr, OS_MEMTRACKER_ADD);
        if (posmemitem) strcpy(posmemitem->m_szName, a_szName);
        return posmemitem;
    }
    // For the name lookups the integer carries a string pointer. The cursor is the new address for
    // OS_MEMTRACKER_REPLACE and the slot index where OS_MEMTRACKER_FINDNAMEPART resumes.
    OsMemItem* Manage(uintptr_t a_uptrAddress, uintptr_t* a_puptrCursor, OsMemItem* a_posmemitem,
                      EOSMEMTRACKER a_eosmemtracker)
    {
        return m_posmemimpl->Manage(reinterpret_cast<void*>(a_uptrAddress), a_puptrCursor, a_posmemitem,
                                    a_eosmemtracker);
    }
    // Neither accessor checks its index; callers keep it within 0 to OS_MEM_ITEMS - 1.
    OsMemItem* Item(int32_t a_lSlot) { return &m_posmemimpl->pod.m_aosmemitem[a_lSlot]; }
    void* Slot(int32_t a_lSlot) { return m_posmemimpl->pod.m_apvSlot[a_lSlot]; }

    std::unique_ptr<COsMemImpl> m_posmemimpl;
};
}  // namespace

// Trace: 0x1000, 0x2000 and 0x3000 take slots 0, 1 and 2, then removing 0x2000 frees slot 1, so
// 0x4000 lands there rather than in slot 3.
TEST_F(MemTable, AdditionsTakeTheFirstFreeSlotUntilTheTableIsFull)
{
    EXPECT_EQ(nullptr, Add(0)) << "null is never entered";
    EXPECT_EQ(Item(0), Add(0x1000));
    EXPECT_EQ(Item(1), Add(0x2000));
    EXPECT_EQ(Item(2), Add(0x3000));
    ASSERT_EQ(Item(1), Manage(0x2000, nullptr, nullptr, OS_MEMTRACKER_REMOVE));
    EXPECT_EQ(Item(1), Add(0x4000)) << "the hole is reused first";
    EXPECT_EQ(reinterpret_cast<void*>(0x4000), Slot(1));

    // Slots 0 to 2 are occupied, so filling starts at 3 with distinct addresses. Once every slot
    // is taken, the next addition gets null.
    for (int32_t l = 3; l < OS_MEM_ITEMS; ++l) ASSERT_EQ(Item(l), Add(0x10000 + l));
    EXPECT_EQ(nullptr, Add(0x9999)) << "no free slots";
}

// The entry is filled as a mapped block would be, to show which fields a removal resets and which
// it leaves.
TEST_F(MemTable, RemovalClearsTheEntryButKeepsItsMappingFields)
{
    OsMemItem* posmemitem = Add(0x1000, "shared.dat");
    posmemitem->m_eosmemtype = OS_MEMTYPE_MEMORYMAP;
    posmemitem->m_sizetSize = 500;
    posmemitem->m_sizetOffset = 24;
    posmemitem->m_sizetView = 100;
    posmemitem->m_u32Flags = OS_MEMITEMFLAG_MAPPEDALL;

    EXPECT_EQ(nullptr, Manage(0x2000, nullptr, nullptr, OS_MEMTRACKER_REMOVE)) << "address not in the table";
    EXPECT_EQ(nullptr, Manage(0, nullptr, nullptr, OS_MEMTRACKER_REMOVE)) << "null never matches a free slot";
    OsMemItem osmemitemOutside = {};
    // An entry pointer that lies outside m_aosmemitem is refused even though the address key is
    // null.
    EXPECT_EQ(nullptr, Manage(0, nullptr, &osmemitemOutside, OS_MEMTRACKER_REMOVE)) << "not an entry of the table";

    // With a null address, the entry pointer alone selects the slot to free.
    ASSERT_EQ(posmemitem, Manage(0, nullptr, posmemitem, OS_MEMTRACKER_REMOVE)) << "removal by entry";
    EXPECT_EQ(nullptr, Slot(0));
    EXPECT_EQ(OS_MEMTYPE_UNDEFINED, posmemitem->m_eosmemtype);
    EXPECT_EQ(nullptr, posmemitem->m_pvMem);
    EXPECT_EQ(0u, posmemitem->m_sizetSize);
    EXPECT_EQ(0u, posmemitem->m_sizetView);
    EXPECT_EQ(0, posmemitem->m_szName[0]);
    // Offset and flags survive the removal, so a reused entry still carries the old values until
    // they are written again.
    EXPECT_EQ(24u, posmemitem->m_sizetOffset);
    EXPECT_EQ(OS_MEMITEMFLAG_MAPPEDALL, posmemitem->m_u32Flags);
    EXPECT_EQ(nullptr, Manage(0x1000, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
}

// A hit writes the address asked for into the entry's m_pvMem, which is why that field is cleared
// first.
TEST_F(MemTable, AddressLookupsRecordTheAddressAsked)
{
    Add(0x1000);
    OsMemItem* posmemitem = Add(0x2000);
    posmemitem->m_pvMem = nullptr;
    EXPECT_EQ(posmemitem, Manage(0x2000, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
    EXPECT_EQ(reinterpret_cast<void*>(0x2000), posmemitem->m_pvMem);
    EXPECT_EQ(nullptr, Manage(0x3000, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
    EXPECT_EQ(nullptr, Manage(0, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
}

TEST_F(MemTable, NameLookups)
{
    Add(0x1000, "alpha.grp");
    Add(0x2000, "beta");
    Add(0x3000, "gamma.grp");
    Add(0x4000, "");
    // Freeing slot 1 clears the name "beta", leaving a free entry between slots 0 and 2.
    Manage(0x2000, nullptr, nullptr, OS_MEMTRACKER_REMOVE);   // a free entry between the names

    // The key is compared by its string contents, not by pointer, and only a whole-name match
    // counts.
    EXPECT_EQ(Item(2), Manage(reinterpret_cast<uintptr_t>("gamma.grp"), nullptr, nullptr, OS_MEMTRACKER_FINDNAME));
    EXPECT_EQ(reinterpret_cast<void*>(0x3000), Item(2)->m_pvMem);
    EXPECT_EQ(nullptr, Manage(reinterpret_cast<uintptr_t>("gamma"), nullptr, nullptr, OS_MEMTRACKER_FINDNAME))
        << "exact names only";
    EXPECT_EQ(nullptr, Manage(reinterpret_cast<uintptr_t>("beta"), nullptr, nullptr, OS_MEMTRACKER_FINDNAME))
        << "a removed entry has no name";
    EXPECT_EQ(nullptr, Manage(0, nullptr, nullptr, OS_MEMTRACKER_FINDNAME));

    // Walking all entries whose name contains ".grp", as the named-memory lookups do.
    const uintptr_t uptrPart = reinterpret_cast<uintptr_t>(".grp");
    // On a hit the cursor holds the slot found, and the caller steps past it. Trace: slot 0
    // matches, the scan from 1 skips free slot 1 and finds slot 2, and the scan from 3 finds
    // nothing and leaves the cursor at OS_MEM_ITEMS.
    uintptr_t uptrCursor = 0;
    EXPECT_EQ(Item(0), Manage(uptrPart, &uptrCursor, nullptr, OS_MEMTRACKER_FINDNAMEPART));
    EXPECT_EQ(0u, uptrCursor);
    ++uptrCursor;
    EXPECT_EQ(Item(2), Manage(uptrPart, &uptrCursor, nullptr, OS_MEMTRACKER_FINDNAMEPART));
    EXPECT_EQ(2u, uptrCursor);
    ++uptrCursor;
    EXPECT_EQ(nullptr, Manage(uptrPart, &uptrCursor, nullptr, OS_MEMTRACKER_FINDNAMEPART));
    EXPECT_EQ(static_cast<uintptr_t>(OS_MEM_ITEMS), uptrCursor);
    // A cursor already past the table yields null instead of indexing beyond it.
    uptrCursor = OS_MEM_ITEMS + 5;
    EXPECT_EQ(nullptr, Manage(uptrPart, &uptrCursor, nullptr, OS_MEMTRACKER_FINDNAMEPART)) << "cursor past the end";
}

TEST_F(MemTable, ReplacementMovesTheSlotToTheNewAddress)
{
    Add(0x1000);
    OsMemItem* posmemitem = Add(0x2000);
    // Above 4 GB on a 64-bit target: the new address must arrive whole.
    uintptr_t uptrNew = sizeof(void*) == 8 ? static_cast<uintptr_t>(0x7FF712345000ull) : 0x7FF45000u;
    uintptr_t uptrCursor = uptrNew;
    // The old address selects the slot and the cursor supplies the new one. The slot moves, but
    // the entry's m_pvMem keeps the address it was found by.
    EXPECT_EQ(posmemitem, Manage(0x2000, &uptrCursor, nullptr, OS_MEMTRACKER_REPLACE));
    EXPECT_EQ(reinterpret_cast<void*>(uptrNew), Slot(1));
    EXPECT_EQ(reinterpret_cast<void*>(0x2000), posmemitem->m_pvMem) << "the old address";
    EXPECT_EQ(posmemitem, Manage(uptrNew, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
    EXPECT_EQ(nullptr, Manage(0x2000, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));

    uptrCursor = 0x5000;
    // Replacement by entry: a null address with the entry pointer selects slot 0.
    EXPECT_EQ(Item(0), Manage(0, &uptrCursor, Item(0), OS_MEMTRACKER_REPLACE)) << "replacement by entry";
    EXPECT_EQ(reinterpret_cast<void*>(0x5000), Slot(0));
    // 0x1000 left the table at the replacement above, so there is nothing to replace.
    EXPECT_EQ(nullptr, Manage(0x1000, &uptrCursor, nullptr, OS_MEMTRACKER_REPLACE)) << "old address gone";
    // Without a cursor there is no new address, and the request is refused.
    EXPECT_EQ(nullptr, Manage(0x5000, nullptr, nullptr, OS_MEMTRACKER_REPLACE)) << "no new address";
}

TEST_F(MemTable, UnknownOperationsAreRefused)
{
    Add(0x1000);
    // Zero, 7 and -1 lie outside the operations used here. Each is refused even with a valid
    // entry, and the slot keeps its address.
    for (int32_t l : {0, 7, -1})
    {
        EXPECT_EQ(nullptr, Manage(0x1000, nullptr, Item(0), static_cast<EOSMEMTRACKER>(l)));
    }
    EXPECT_EQ(reinterpret_cast<void*>(0x1000), Slot(0));
}

// Additions and lookups find their slot without walking the table; whatever
// order blocks come and go in, the answers must stay those of a walk: the
// lowest free slot, and the lowest slot holding an address (the same address
// may sit in several slots, as adopted blocks and replacements allow).
TEST_F(MemTable, AnswersMatchAWalkOfTheTableThroughLongChurn)
{
    // Reference answer: the lowest slot holding the address, found by a plain scan.
    auto walkFind = [this](uintptr_t a_uptr) -> OsMemItem* {
        for (int32_t l = 0; l < OS_MEM_ITEMS; ++l)
            if (Slot(l) == reinterpret_cast<void*>(a_uptr)) return Item(l);
        return nullptr;
    };
    // Reference answer: the lowest slot holding null, or null when the table is full.
    auto walkFree = [this]() -> OsMemItem* {
        for (int32_t l = 0; l < OS_MEM_ITEMS; ++l)
            if (!Slot(l)) return Item(l);
        return nullptr;
    };
    // Heap-like addresses: a regular stride, a few apart by 4 GB on 64-bit
    // targets, and a small pool so that duplicates and collisions are common.
    uint32_t u32Seed = 12345;
    // Linear congruential generator. The low bits are shifted off because they repeat with short
    // periods.
    auto next = [&u32Seed](uint32_t a_u32Range) {
        u32Seed = u32Seed * 1103515245u + 12345u;
        return (u32Seed >> 8) % a_u32Range;
    };
    // Index i maps to 0x10000 + i * 0x60. On 64-bit every seventh index also gets 2^32 added, e.g.
    // index 7 becomes 0x1000102A0, so keys differ above bit 31.
    auto address = [](uint32_t a_u32Index) {
        uintptr_t uptr = 0x10000 + static_cast<uintptr_t>(a_u32Index) * 0x60;
        if (sizeof(void*) == 8 && a_u32Index % 7 == 0) uptr += static_cast<uintptr_t>(static_cast<uint64_t>(1) << 32);
        return uptr;
    };

    // Half the steps add, a quarter remove and a quarter replace. Adds outnumber removals, so the
    // table also spends time full, where both the walk and Add answer null.
    for (int32_t lStep = 0; lStep < 40000; ++lStep)
    {
        uintptr_t uptr = address(next(1500));
        switch (next(4))
        {
        case 0:
        case 1:
        {
            OsMemItem* posmemitemExpected = walkFree();
            ASSERT_EQ(posmemitemExpected, Add(uptr)) << "step " << lStep;
            break;
        }
        case 2:
        {
            OsMemItem* posmemitemExpected = walkFind(uptr);
            // A removal of an address not in the table must answer null, as the walk does.
            ASSERT_EQ(posmemitemExpected, Manage(uptr, nullptr, nullptr, OS_MEMTRACKER_REMOVE)) << "step " << lStep;
            break;
        }
        default:
        {
            OsMemItem* posmemitemExpected = walkFind(uptr);
            // The new address is drawn from the same pool, so it may already sit in another slot,
            // which creates the duplicates the lowest-slot rule covers.
            uintptr_t uptrCursor = address(next(1500));
            ASSERT_EQ(posmemitemExpected, Manage(uptr, &uptrCursor, nullptr, OS_MEMTRACKER_REPLACE))
                << "step " << lStep;
            break;
        }
        }
        uintptr_t uptrProbe = address(next(1500));
        ASSERT_EQ(walkFind(uptrProbe), Manage(uptrProbe, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS))
            << "step " << lStep;
    }
    // After the churn, every address of the pool is checked once against the walk.
    for (uint32_t u32 = 0; u32 < 1500; ++u32)
    {
        ASSERT_EQ(walkFind(address(u32)), Manage(address(u32), nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
    }
}

TEST_F(MemTable, ReplacingWithNullFreesTheSlotForTheNextAddition)
{
    Add(0x1000);
    Add(0x2000);
    // A cursor of zero replaces the address with null.
    uintptr_t uptrCursor = 0;
    ASSERT_EQ(Item(0), Manage(0x1000, &uptrCursor, nullptr, OS_MEMTRACKER_REPLACE));
    EXPECT_EQ(nullptr, Manage(0x1000, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
    EXPECT_EQ(Item(0), Add(0x3000)) << "a slot holding null is free";
    EXPECT_EQ(Item(0), Manage(0x3000, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
    EXPECT_EQ(Item(1), Manage(0x2000, nullptr, nullptr, OS_MEMTRACKER_FINDADDRESS));
}
