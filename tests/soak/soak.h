// What the soaks share: several processes of the library at once, some of
// them killed at moments drawn from a seed (many while they hold the lock the
// subject is about), replacements started so that the crew stays full, and
// after the run every promise of the subject checked.
//
// The driver and its children (soak_child) share a board: a named block of
// page-file memory in which each child reports, in a slot of its own, what it
// has done (lines written, waits, increments, reads) and the first fault it
// met. The board is the test's own plumbing, kept apart from the library so
// that a fault of the library cannot hide in it.
#pragma once

#include "os_testmoments.h"
#include "os_testsupport.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace soak
{
enum class Subject
{
    LOG,       // writers of one log file
    GROUP,     // members of one group that wait on it and set each other
    MUTEX,     // holders of a named mutex that guards two shared blocks
    PROFILE    // writers and readers of a profile and of a file with stored resources
};

const char* SubjectName(Subject a_subject);
// False when a_szName names no subject.
bool SubjectFromName(const char* a_szName, Subject* a_psubject);

struct Tally
{
    int m_iProcesses = 0;          // children started
    int m_iKills = 0;
    int m_iKillsHolding = 0;       // kills that found the victim holding the subject's lock
    long long m_llOperations = 0;  // lines, waits and sets, increments, reads and writes
    int m_iViolations = 0;
    std::string m_strFirstViolation;
};

// Runs the soak of a_subject until a_iKills kills were made, at moments drawn
// from a_u32Seed; a_strChild is soak_child's path.
Tally RunSoak(Subject a_subject, int a_iKills, uint32_t a_u32Seed, const std::string& a_strChild);

// The board.
const int BOARD_SLOTS = 16;
const int SLOT_COUNTS = 8;
const int SLOT_FAULTSIZE = 240;
// Counts of a slot: a log writer counts the lines of each thread (index =
// thread); the other roles count their operations first.
const int COUNT_OPERATIONS = 0;
const int COUNT_ABANDONED = 1;   // mutex holders: waits that answered "abandoned"

struct Slot
{
    volatile LONG m_alCount[SLOT_COUNTS];
    volatile LONG m_lInside;   // 1 while the child is inside the section that kills aim at
    volatile LONG m_lFaults;   // broken promises the child met
    char m_szFault[SLOT_FAULTSIZE];   // the first one
};

struct Board
{
    volatile LONG m_lStop;   // set by the driver: every child ends
    Slot m_aslot[BOARD_SLOTS];
};

// The board of that name, created zeroed by the driver or opened by a child.
class BoardMapping
{
public:
    BoardMapping(const std::string& a_strName, bool a_bCreate);
    ~BoardMapping();
    BoardMapping(const BoardMapping&) = delete;
    BoardMapping& operator=(const BoardMapping&) = delete;
    // Null when it could not be mapped.
    Board* Get() const { return m_pboard; }

private:
    HANDLE m_hmapping = nullptr;
    Board* m_pboard = nullptr;
};

// The message of line a_iLine of thread a_iThread of log writer a_iSerial:
// "w<serial>.<thread> n<line> " and a filling that depends on all three, so
// that a line cut short or glued to another shows.
std::string LogMessage(int a_iSerial, int a_iThread, int a_iLine);

// The driver's side, shared by the subjects.

// One child process of the crew.
struct Child
{
    std::string m_strRole;
    int m_iSerial = 0;   // counted from 1 over the run; part of the names the child uses
    int m_iSlot = -1;
    bool m_bKillable = true;
    bool m_bKilled = false;
    DWORD m_dwExitCode = 0;
    PROCESS_INFORMATION m_pi = {};
};

class Subjects;

// One run: its folder (the children's shared folders redirected into it), the
// board, the crew, the moments and the tally.
class Run
{
public:
    Run(uint32_t a_u32Seed, const std::string& a_strChild, Tally* a_ptally);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // soak_child <role> <board> <slot> <serial> <seed> <arguments>; null when
    // no slot is free or the process did not start (a violation).
    Child* Start(const std::string& a_strRole, const std::string& a_strArguments, bool a_bKillable);
    // Waits a_dwMs, ending the children that end meanwhile.
    void Pause(DWORD a_dwMs);
    // Kills a killable child chosen from the seed; false when none runs.
    bool KillOne(Subjects* a_psubjects);
    // Asks every child to end and waits for them (a child that does not end is a violation).
    void Stop();

    void Violation(const std::string& a_strText);
    bool Stopping() const { return m_bStopping; }
    ostest::Moments& Moments() { return m_moments; }
    Slot& SlotOf(const Child& a_child) { return m_board.Get()->m_aslot[a_child.m_iSlot]; }
    const std::string& Folder() const { return m_temp.Path(); }
    // A name of this run for kernel objects: runs of both targets share one name space.
    const std::string& Unique() const { return m_strUnique; }
    std::vector<Child*> Alive(const std::string& a_strRole) const;
    Tally& Figures() { return *m_ptally; }
    void SetSubjects(Subjects* a_psubjects) { m_psubjects = a_psubjects; }

private:
    void End(std::vector<std::unique_ptr<Child>>::iterator a_itchild);

    ostest::Moments m_moments;
    std::string m_strChild;
    Tally* m_ptally;
    ostest::TempFolder m_temp;
    ostest::StartEnvironment m_environment{m_temp.Path()};
    std::string m_strUnique;
    BoardMapping m_board;
    std::vector<std::unique_ptr<Child>> m_apchild;
    int m_iSerial = 0;
    bool m_bStopping = false;
    Subjects* m_psubjects = nullptr;
};

// What each subject adds to the run.
class Subjects
{
public:
    virtual ~Subjects() = default;
    // The subject's files and objects, then the first crew.
    virtual void Begin(Run& a_run) = 0;
    // A child ended (killed or of itself; its faults and exit code are
    // judged already): its figures are taken before its slot is reused, and
    // the subject starts a replacement unless the run stops.
    virtual void Ended(Run& a_run, const Child& a_child) = 0;
    // Whether the child holds the subject's lock now (the half of the kills
    // that aim wait a while for this).
    virtual bool Holding(Run&, const Child&) { return false; }
    // The killed child has ended; its slot still holds what it left.
    virtual void Killed(Run&, const Child&) {}
    virtual void AfterKill(Run&) {}
    // Every promise, checked once every child has ended.
    virtual void End(Run& a_run) = 0;
};

std::unique_ptr<Subjects> MakeLog();
std::unique_ptr<Subjects> MakeGroup();
std::unique_ptr<Subjects> MakeMutex();
std::unique_ptr<Subjects> MakeProfile();
}  // namespace soak
