// The tracking-table listing: which entries it lists and how each line reads.
#include "test_mem.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A pointer as the Windows runtime prints "%p": upper-case hexadecimal, as
// many digits as a pointer has.
std::string Hex(uintptr_t a_uptrValue)
{
    char sz[32];
    // Width is twice the pointer size, so on a 64-bit build 500 prints as 00000000000001F4,
    // matching the listing's own hex fields.
    snprintf(sz, sizeof(sz), "%0*llX", static_cast<int>(sizeof(void*) * 2),
             static_cast<unsigned long long>(a_uptrValue));
    return sz;
}

void Collect(const char* a_szLine, void* a_pvContext)
{
    // FormatList calls this once per line; the context is the vector that List passes in.
    static_cast<std::vector<std::string>*>(a_pvContext)->push_back(a_szLine);
}

class MemList : public ::testing::Test
{
protected:
    // A fresh table for every test, so the first Add lands in slot 0 and the second in slot 1.
    void SetUp() override { m_posmemimpl.reset(new COsMemImpl(OS_MEM_METHOD_GLOBALALLOC, true)); }

    OsMemItem* Add(uintptr_t a_uptrAddress)
    {
        return m_posmemimpl->Manage(reinterpret_cast<void*>(a_uptrAddress), nullptr, nullptr, OS_MEMTRACKER_ADD);
    }
    std::vector<std::string> List(uintptr_t a_uptrAddress)
    {
        std::vector<std::string> astrLines;
        int32_t lLines = m_posmemimpl->FormatList(reinterpret_cast<void*>(a_uptrAddress), Collect, &astrLines);
        // The count FormatList returns must equal the lines it delivered through Collect.
        EXPECT_EQ(static_cast<int32_t>(astrLines.size()), lLines);
        return astrLines;
    }

    std::unique_ptr<COsMemImpl> m_posmemimpl;
};
}  // namespace

TEST_F(MemList, EachLineShowsTheEntryItsSlotAndItsMappingFields)
{
    Add(0x1000)->m_eosmemtype = OS_MEMTYPE_GLOBALALLOC;
    OsMemItem* posmemitem = Add(0x2000);
    posmemitem->m_eosmemtype = OS_MEMTYPE_MEMORYMAP;
    // The entry pointer differs from the slot's address 0x2000: the line shows the entry first and
    // the slot address in parentheses.
    posmemitem->m_pvMem = reinterpret_cast<void*>(0x1F00);   // the last address it was looked up with
    posmemitem->m_sizetSize = 500;
    posmemitem->m_sizetOffset = 24;
    posmemitem->m_sizetView = 100;
    posmemitem->m_hFile = reinterpret_cast<HANDLE>(0xAC);
    posmemitem->m_hMap = reinterpret_cast<HANDLE>(0xB0);
    strcpy(posmemitem->m_szName, "c:\\data\\shared.dat");

    std::vector<std::string> astrLines = List(0x2000);
    ASSERT_EQ(1u, astrLines.size());
    // Slot in four digits, the type word right-aligned in twelve columns, then size, offset, view,
    // file and map handles in padded hex and the name in angle brackets.
    EXPECT_EQ("0001    memorymap " + Hex(0x1F00) + "(" + Hex(0x2000) + ") s:" + Hex(500) + " o:" + Hex(24) +
                  " v:" + Hex(100) + " f:" + Hex(0xAC) + " m:" + Hex(0xB0) + " <c:\\data\\shared.dat>",
              astrLines[0]);
}

TEST_F(MemList, TheWholeTableIsListedFreeEntriesIncluded)
{
    // Type words right-aligned to twelve characters; values outside the named types print as ? and
    // the number, negatives included.
    const struct
    {
        EOSMEMTYPE m_eosmemtype;
        const char* m_szWord;
    } acases[] = {
        {OS_MEMTYPE_UNDEFINED, "   undefined"}, {OS_MEMTYPE_MALLOC, "      malloc"},
        {OS_MEMTYPE_GLOBALALLOC, " globalalloc"}, {OS_MEMTYPE_VIRTUAL, "     virtual"},
        {OS_MEMTYPE_MEMORYMAP, "   memorymap"}, {OS_MEMTYPE_EXTERNAL, "    external"},
        {OS_MEMTYPE_DSM, "         dsm"},       {OS_MEMTYPE_LAST, "        last"},
        {static_cast<EOSMEMTYPE>(9), "          ?9"}, {static_cast<EOSMEMTYPE>(-2), "         ?-2"},
    };
    int32_t lSlot = 0;
    // Case n goes to slot n at address 0x10000 + 0x1000 * n.
    for (const auto& c : acases) Add(0x10000 + 0x1000 * lSlot++)->m_eosmemtype = c.m_eosmemtype;
    // Slot 0 is then emptied, so it shows as a free entry.
    ASSERT_NE(nullptr, m_posmemimpl->Manage(reinterpret_cast<void*>(0x10000), nullptr, nullptr, OS_MEMTRACKER_REMOVE));

    // Address 0 asks for every slot, in use or not.
    std::vector<std::string> astrLines = List(0);
    ASSERT_EQ(static_cast<size_t>(OS_MEM_ITEMS), astrLines.size());
    for (lSlot = 0; lSlot < OS_MEM_ITEMS; ++lSlot)
    {
        char szIndex[8];
        snprintf(szIndex, sizeof(szIndex), "%04d ", static_cast<int>(lSlot));
        ASSERT_EQ(0u, astrLines[lSlot].find(szIndex)) << astrLines[lSlot];
    }
    // The removed entry reads as free, with null in its slot.
    EXPECT_EQ(0u, astrLines[0].find("0000    undefined " + Hex(0) + "(" + Hex(0) + ") s:" + Hex(0) + " "))
        << astrLines[0];
    // Slot 0 was checked above as a free entry, so the comparison starts at 1.
    for (lSlot = 1; lSlot < static_cast<int32_t>(sizeof(acases) / sizeof(acases[0])); ++lSlot)
        EXPECT_EQ(acases[lSlot].m_szWord, astrLines[lSlot].substr(5, 12));
    // A slot never used reads as undefined too.
    EXPECT_EQ("0999    undefined ", astrLines[999].substr(0, 18));
}

TEST_F(MemList, AnAddressListsOnlyTheSlotsHoldingIt)
{
    Add(0x1000);
    Add(0x2000);
    Add(0x3000);
    // A replacement leaves the old address in the entry and the new one in the slot.
    uintptr_t uptrNew = 0x1000;
    // Slot 2's entry still records 0x3000 while its slot now holds 0x1000, so 0x1000 is in slots 0
    // and 2.
    ASSERT_NE(nullptr, m_posmemimpl->Manage(reinterpret_cast<void*>(0x3000), &uptrNew, nullptr, OS_MEMTRACKER_REPLACE));

    std::vector<std::string> astrLines = List(0x1000);
    ASSERT_EQ(2u, astrLines.size());
    EXPECT_EQ(0u, astrLines[0].find("0000 "));
    EXPECT_EQ(0u, astrLines[1].find("0002 "));
    EXPECT_NE(std::string::npos, astrLines[1].find(Hex(0x3000) + "(" + Hex(0x1000) + ")"));
    EXPECT_TRUE(List(0x4000).empty()) << "an address that is not in the table lists nothing";
}
