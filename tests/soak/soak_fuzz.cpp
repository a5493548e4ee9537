// make fuzz's soak run: soak_fuzz <kills per soak> <seed> [log|group|mutex|profile]
// Prints the seed, then per soak its processes, kills (those that found the
// victim holding the lock), operations, violations, seconds and the first
// violation; exit 1 when any promise was broken.
#include "soak.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    int iKills = argc > 1 ? atoi(argv[1]) : 1000;
    uint32_t u32Seed = argc > 2 ? static_cast<uint32_t>(strtoul(argv[2], nullptr, 0)) : 1;
    soak::Subject subjectOnly = soak::Subject::LOG;
    bool bOne = argc > 3;
    if (bOne && !soak::SubjectFromName(argv[3], &subjectOnly))
    {
        fprintf(stderr, "soak_fuzz: no soak named %s (log, group, mutex, profile)\n", argv[3]);
        return 2;
    }
    printf("soak seed 0x%08x (replay: soak_fuzz %d 0x%08x%s%s)\n", static_cast<unsigned>(u32Seed), iKills,
           static_cast<unsigned>(u32Seed), bOne ? " " : "", bOne ? argv[3] : "");
    fflush(stdout);
    std::string strChild = ostest::SiblingProgram("soak_child.exe");
    int iExit = 0;
    for (soak::Subject subject : {soak::Subject::LOG, soak::Subject::GROUP, soak::Subject::MUTEX, soak::Subject::PROFILE})
    {
        if (bOne && subject != subjectOnly) continue;
        DWORD dwStart = GetTickCount();
        soak::Tally tally = soak::RunSoak(subject, iKills, u32Seed, strChild);
        printf("%-8s %5d processes  %5d kills (%d holding)  %9lld operations  %d violations  %.1f s%s%s\n",
               soak::SubjectName(subject), tally.m_iProcesses, tally.m_iKills, tally.m_iKillsHolding,
               tally.m_llOperations, tally.m_iViolations, (GetTickCount() - dwStart) / 1000.0,
               tally.m_strFirstViolation.empty() ? "" : "  first: ", tally.m_strFirstViolation.c_str());
        fflush(stdout);
        if (tally.m_iViolations) iExit = 1;
    }
    return iExit;
}
