// make fuzz's kill run: durability_fuzz <kills per writer> <seed> [profile|trailer]
// Prints the kills and damaged files per writer; exit 1 when any file was
// damaged or new versions piled up.
#include "durability.h"

#include "os_testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    int iKills = argc > 1 ? atoi(argv[1]) : 1000;
    uint32_t u32Seed = argc > 2 ? static_cast<uint32_t>(strtoul(argv[2], nullptr, 0)) : 1;
    std::string strChild = ostest::SiblingProgram("durability_child.exe");
    int iExit = 0;
    for (durability::Writer writer : {durability::Writer::PROFILE, durability::Writer::TRAILER})
    {
        if (argc > 3 && strcmp(argv[3], durability::WriterName(writer)) != 0) continue;
        DWORD dwStart = GetTickCount();
        durability::KillTally tally = durability::RunKills(writer, iKills, u32Seed, strChild);
        printf("%-8s %6d kills  %d damaged  %d piled up  %.1f s%s%s\n", durability::WriterName(writer), tally.m_iKills,
               tally.m_iDamaged, tally.m_iPiledUp, (GetTickCount() - dwStart) / 1000.0,
               tally.m_strFirstFault.empty() ? "" : "  first: ", tally.m_strFirstFault.c_str());
        fflush(stdout);
        if (tally.m_iDamaged || tally.m_iPiledUp || !tally.m_strFirstFault.empty()) iExit = 1;
    }
    return iExit;
}
