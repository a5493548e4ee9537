// What the durability tests share: the files the writers rewrite, one whole
// generation at a time, the checks that tell a whole generation from a
// damaged file, and the kill loop.
//
// A profile generation is 300 keys in six sections, about 45 KB, each value
// starting with the generation number. A trailer generation replaces the
// three resources "r0", "r1", "r2" (20, 35 and 50 KB, each starting with its
// generation number and filled from it) behind 200 KB of the file's own
// content, one update after the other.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace durability
{
enum class Writer
{
    PROFILE,
    TRAILER
};

const char* WriterName(Writer a_writer);

// The file each writer rewrites, inside a_strFolder.
std::string TargetOf(Writer a_writer, const std::string& a_strFolder);

// Writes generation a_u32Generation of the writer's file through the library
// (the profile engine, or three trailer updates); false when a call failed,
// and then, with a_pstrFailure, which call it was and the status it answered.
// The trailer form needs a memory manager and a file that already holds the
// base content (CreateTrailerBase).
bool WriteGeneration(Writer a_writer, const std::string& a_strFile, uint32_t a_u32Generation,
                     std::string* a_pstrFailure = nullptr);
void CreateTrailerBase(const std::string& a_strFile);

// How many processes rewrote the file at once. One writer leaves one whole
// generation; several leave each value or resource whole, but their caches
// and updates interleave, so generations may sit side by side.
enum class Writers
{
    ONE,
    SEVERAL
};

// Empty when the file holds one whole generation (for the trailer: each
// resource whole, the three at most one generation apart, r0 the newest;
// with several writers only each value or resource whole), otherwise what is
// wrong with it. CheckBytes judges the bytes of the file as read.
std::string CheckFile(Writer a_writer, const std::string& a_strFile, Writers a_writers = Writers::ONE);
std::string CheckBytes(Writer a_writer, const std::string& a_strBytes, Writers a_writers);

// The section and key of profile key a_iKey (0 is in every generation), and
// whether a value read from it is one that a generation wrote: empty when it
// is, otherwise what is wrong with it.
void ProfileKeyName(int a_iKey, std::string* a_pstrSection, std::string* a_pstrKey);
std::string CheckProfileValue(int a_iKey, const std::string& a_strValue);

// Files in the target's folder other than the target itself.
int CountBeside(const std::string& a_strFile);

struct KillTally
{
    int m_iKills = 0;
    int m_iDamaged = 0;        // files that did not read back as one whole generation
    int m_iPiledUp = 0;        // checks that found more than the killed writer's new version
    std::string m_strFirstFault;
};

// Starts the writer's child program a_iKills times in a fresh folder, kills
// it at a moment drawn from a_u32Seed while it rewrites the file in a loop,
// and checks the file after each kill; a last write-back must leave nothing
// beside the file. a_szChild is the child program's path.
KillTally RunKills(Writer a_writer, int a_iKills, uint32_t a_u32Seed, const std::string& a_strChild);
}  // namespace durability
