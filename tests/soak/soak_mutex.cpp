// A named mutex guarding two shared blocks: 4 or 5 processes take the mutex,
// read counter A, spin, write it back incremented, do the same with counter
// B, and release. Holders are killed, half of the time inside that section.
// Promises: A and B differ by no more than the kills inside the section, B
// and the increments the children reported differ by no more than one per
// such kill, every death of a holder is reported to the next owner as
// "abandoned" (13) and the mutex goes on, and no wait times out.
#include "soak.h"

#include "os_cosmem.h"
#include "os_cossync.h"

#include <cstdlib>

namespace soak
{
namespace
{
const DWORD s_dwDrainMs = 60000;

class MutexSoak : public Subjects
{
public:
    ~MutexSoak() override { FreeBlocks(); }

    void Begin(Run& a_run) override
    {
        m_strMutex = a_run.Unique() + ".mutex";
        m_strA = a_run.Folder() + "\\a.blk";
        m_strB = a_run.Folder() + "\\b.blk";
        m_plA = Block(m_strA);
        m_plB = Block(m_strB);
        if (!m_plA || !m_plB || m_mutex.MutexCreate(m_strMutex.c_str(), nullptr) != OS_STS_SUCCESS)
        {
            a_run.Violation("the blocks or the mutex could not be created");
            return;
        }
        int iHolders = static_cast<int>(a_run.Moments().Between(4, 5));
        for (int i = 0; i < iHolders; ++i) StartHolder(a_run);
    }

    void Ended(Run& a_run, const Child& a_child) override
    {
        const Slot& slot = a_run.SlotOf(a_child);
        m_llDone += slot.m_alCount[COUNT_OPERATIONS];
        m_llAbandoned += slot.m_alCount[COUNT_ABANDONED];
        if (!a_run.Stopping()) StartHolder(a_run);
    }

    bool Holding(Run& a_run, const Child& a_child) override { return a_run.SlotOf(a_child).m_lInside != 0; }

    // Read once the victim has ended: it may have run on for a moment after the kill was asked.
    void Killed(Run& a_run, const Child& a_child) override
    {
        if (a_run.SlotOf(a_child).m_lInside) ++m_iInsideKills;
    }

    void End(Run& a_run) override
    {
        if (!m_plA || !m_plB) return;
        // The last holder may have died with nobody left to take the mutex over: this process does.
        EOSSTS eossts = m_mutex.MutexWait(s_dwDrainMs, nullptr, 0);
        if (eossts == OS_STS_ABANDONED) ++m_llAbandoned;
        if (eossts == OS_STS_SUCCESS || eossts == OS_STS_ABANDONED)
            m_mutex.MutexRelease(nullptr);
        else
            a_run.Violation("the mutex was not free after the run: MutexWait answered " + std::to_string(eossts));

        long long llA = *m_plA;
        long long llB = *m_plB;
        a_run.Figures().m_llOperations = llB;
        std::string strFigures = " (A " + std::to_string(llA) + ", B " + std::to_string(llB) + ", reported " +
                                 std::to_string(m_llDone) + ", kills inside " + std::to_string(m_iInsideKills) + ")";
        // Each kill inside the section may leave one increment undone, or,
        // under Wine, undo one: Wine passes a killed owner's mutex on as
        // abandoned as soon as the kill is asked, while the victim's thread
        // may still write back the value it read (seen once in 1,000 kills).
        // Either way one kill moves a counter by one at most.
        if (llabs(llA - llB) > m_iInsideKills)
            a_run.Violation("the counters differ by more than the kills inside the section" + strFigures);
        if (llabs(llB - m_llDone) > m_iInsideKills)
            a_run.Violation("B does not hold the increments the holders reported" + strFigures);
        if (m_llAbandoned < m_iInsideKills)
            a_run.Violation(std::to_string(m_llAbandoned) + " waits answered \"abandoned\" after " +
                            std::to_string(m_iInsideKills) + " holders were killed inside the section");
        if (m_llAbandoned > a_run.Figures().m_iKills)
            a_run.Violation(std::to_string(m_llAbandoned) + " waits answered \"abandoned\" after " +
                            std::to_string(a_run.Figures().m_iKills) + " kills");
        // The run's folder goes next: its files must be let go.
        FreeBlocks();
    }

private:
    volatile LONG* Block(const std::string& a_strFile)
    {
        void* pv = m_osmem.OsMemSharedAlloc(OS_SHAREDALLOC_CREATE, a_strFile.c_str(), 4096, 0, 4096,
                                            OS_SHAREDLOCK_NONE, OS_SHAREDFLAG_NOPAGEFILE, OS_HERE);
        return static_cast<volatile LONG*>(pv);
    }

    void FreeBlocks()
    {
        for (volatile LONG** ppl : {&m_plA, &m_plB})
        {
            if (*ppl) m_osmem.OsMemFree(const_cast<LONG*>(*ppl), OS_HERE, OS_LOG_MEMORY, true);
            *ppl = nullptr;
        }
    }

    void StartHolder(Run& a_run)
    {
        a_run.Start("mutex", m_strMutex + " \"" + m_strA + "\" \"" + m_strB + "\"", true);
    }

    COsMem m_osmem{OS_MEM_METHOD_GLOBALALLOC, true};
    COsSync m_mutex;
    std::string m_strMutex;
    std::string m_strA;
    std::string m_strB;
    volatile LONG* m_plA = nullptr;
    volatile LONG* m_plB = nullptr;
    long long m_llDone = 0;
    long long m_llAbandoned = 0;
    int m_iInsideKills = 0;
};
}  // namespace

std::unique_ptr<Subjects> MakeMutex()
{
    return std::unique_ptr<Subjects>(new MutexSoak);
}
}  // namespace soak
