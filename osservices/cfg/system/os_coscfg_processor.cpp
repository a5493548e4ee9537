// Processor identification on each processor of the affinity mask.
#include "os_coscfg_processor.h"

#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif

namespace
{
struct CpuidRegisters
{
    // The fields must stay in register order with no padding: ReadExtendedLeaves copies the whole
    // struct as 16 bytes of brand text.
    uint32_t m_u32Eax, m_u32Ebx, m_u32Ecx, m_u32Edx;
};

CpuidRegisters Cpuid(uint32_t a_u32Leaf)
{
    CpuidRegisters regs = {};
#if defined(_MSC_VER)
    int ai[4];
    __cpuid(ai, static_cast<int>(a_u32Leaf));
    // The intrinsic fills the array in the order EAX, EBX, ECX, EDX, mapped here onto the named
    // fields.
    regs = {static_cast<uint32_t>(ai[0]), static_cast<uint32_t>(ai[1]), static_cast<uint32_t>(ai[2]),
            static_cast<uint32_t>(ai[3])};
#else
    __cpuid(a_u32Leaf, regs.m_u32Eax, regs.m_u32Ebx, regs.m_u32Ecx, regs.m_u32Edx);
#endif
    return regs;
}

uint8_t Bit(uint32_t a_u32Value, int a_iBit)
{
    return static_cast<uint8_t>((a_u32Value >> a_iBit) & 1u);
}

void ReadVendor(OsProcessorRecord* a_posrecord, const CpuidRegisters& a_leaf0)
{
    // The vendor text is EBX, then EDX, then ECX, four bytes each; twelve characters plus the
    // terminator fill m_szVendor[13].
    memcpy(a_posrecord->m_szVendor + 0, &a_leaf0.m_u32Ebx, 4);
    memcpy(a_posrecord->m_szVendor + 4, &a_leaf0.m_u32Edx, 4);
    memcpy(a_posrecord->m_szVendor + 8, &a_leaf0.m_u32Ecx, 4);
    a_posrecord->m_szVendor[12] = 0;
}

void ReadSignatureAndFlags(OsProcessorRecord* a_posrecord, const CpuidRegisters& a_leaf1)
{
    a_posrecord->m_lStepping = static_cast<int32_t>(a_leaf1.m_u32Eax & 0xF);
    // Only the low four bits of each field are kept: EAX 0x000306A9 gives stepping 9, model 10 and
    // family 6.
    a_posrecord->m_lModel = static_cast<int32_t>((a_leaf1.m_u32Eax >> 4) & 0xF);
    a_posrecord->m_lFamily = static_cast<int32_t>((a_leaf1.m_u32Eax >> 8) & 0xF);
    uint32_t u32Edx = a_leaf1.m_u32Edx;
    uint32_t u32Ecx = a_leaf1.m_u32Ecx;
    a_posrecord->m_byFpu = Bit(u32Edx, 0);
    a_posrecord->m_byMmx = Bit(u32Edx, 23);
    a_posrecord->m_bySse = Bit(u32Edx, 25);
    a_posrecord->m_bySse2 = Bit(u32Edx, 26);
    a_posrecord->m_bySse3 = Bit(u32Ecx, 0);
    a_posrecord->m_bySsse3 = Bit(u32Ecx, 9);
    a_posrecord->m_bySse41 = Bit(u32Ecx, 19);
    a_posrecord->m_bySse42 = Bit(u32Ecx, 20);
    a_posrecord->m_byPopcnt = Bit(u32Ecx, 23);
    static const int s_aiOther[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24, 27, 28};
    // Each listed bit number indexes the array directly; every other entry of the 32 keeps the
    // zero from OsProcessorIdentify's memset.
    for (int iBit : s_aiOther) a_posrecord->m_abyOtherFlags[iBit] = Bit(u32Edx, iBit);
}

// Brand text, cache size and the AMD extensions from the extended leaves.
void ReadExtendedLeaves(OsProcessorRecord* a_posrecord)
{
    // The highest extended leaf is read first, and each block below runs only when its leaf
    // exists, so missing leaves leave zeros.
    uint32_t u32Highest = Cpuid(0x80000000u).m_u32Eax;
    if (u32Highest >= 0x80000001u)
    {
        CpuidRegisters ext1 = Cpuid(0x80000001u);
        a_posrecord->m_bySse4a = Bit(ext1.m_u32Ecx, 6);
        a_posrecord->m_by3dnow = Bit(ext1.m_u32Edx, 31);
    }
    if (u32Highest >= 0x80000004u)
    {
        // Three leaves of 16 bytes make 48; the zero-filled 49th byte terminates the text.
        char szBrand[49] = {};
        for (uint32_t u = 0; u < 3; ++u)
        {
            CpuidRegisters regs = Cpuid(0x80000002u + u);
            memcpy(szBrand + 16 * u, &regs, 16);
        }
        const char* psz = szBrand;
        while (*psz == ' ') ++psz;
        memmove(a_posrecord->m_szBrand, psz, strlen(psz) + 1);
    }
    if (u32Highest >= 0x80000006u)
    {
        // The top 16 bits of ECX give the size in KB: ECX 0x02006140 gives 512.
        a_posrecord->m_lCacheSize = static_cast<int32_t>(Cpuid(0x80000006u).m_u32Ecx >> 16);
    }
}
}  // namespace

void OsProcessorIdentify(OsProcessorRecord* a_posrecord, int32_t a_lIndex, int32_t a_lProcessWordSize,
                         int32_t a_lMachineWordSize)
{
    // Clearing first means any flag, text or size whose leaf is missing reads as zero.
    memset(a_posrecord, 0, sizeof(*a_posrecord));
    a_posrecord->m_lIndex = a_lIndex;
    a_posrecord->m_lProcessWordSize = a_lProcessWordSize;
    a_posrecord->m_lMachineWordSize = a_lMachineWordSize;
    CpuidRegisters leaf0 = Cpuid(0);
    ReadVendor(a_posrecord, leaf0);
    // Leaf 1 is read only when leaf 0 reports a highest basic leaf of at least 1.
    if (leaf0.m_u32Eax >= 1) ReadSignatureAndFlags(a_posrecord, Cpuid(1));
    ReadExtendedLeaves(a_posrecord);
}

int32_t OsProcessorFillRecords(OsProcessorRecord* a_aosrecord, int32_t a_lRecords, int32_t a_lProcessWordSize,
                               int32_t a_lMachineWordSize)
{
    DWORD_PTR dwpProcessMask = 0;
    DWORD_PTR dwpSystemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &dwpProcessMask, &dwpSystemMask);
    // A zero mask, as a failed call leaves it, identifies only the processor the thread is on now,
    // as record 0.
    if (dwpProcessMask == 0)
    {
        OsProcessorIdentify(&a_aosrecord[0], 0, a_lProcessWordSize, a_lMachineWordSize);
        return 1;
    }

    HANDLE hthread = GetCurrentThread();
    DWORD_PTR dwpPrevious = 0;
    int32_t lFilled = 0;
    for (int iBit = 0; iBit < static_cast<int>(sizeof(DWORD_PTR) * 8) && lFilled < a_lRecords; ++iBit)
    {
        DWORD_PTR dwpBit = static_cast<DWORD_PTR>(1) << iBit;
        if (!(dwpProcessMask & dwpBit)) continue;
        // Pin the thread so that the instruction answers for that processor.
        DWORD_PTR dwpOld = SetThreadAffinityMask(hthread, dwpBit);
        // Only the first pin returns the thread's original affinity; if that call failed (0), the
        // restore falls back to the process mask.
        if (lFilled == 0) dwpPrevious = dwpOld;
        // Giving up the time slice lets the thread move to the pinned processor before the
        // instruction runs.
        Sleep(0);
        // The record index is the count filled so far, not the mask bit, so records stay dense
        // when the mask has gaps.
        OsProcessorIdentify(&a_aosrecord[lFilled], lFilled, a_lProcessWordSize, a_lMachineWordSize);
        ++lFilled;
    }
    // The thread gets back the affinity it had before.
    SetThreadAffinityMask(hthread, dwpPrevious ? dwpPrevious : dwpProcessMask);
    Sleep(0);
    return lFilled;
}
