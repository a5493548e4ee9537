// Members of one group: eight processes start the services, join the group
// with an event each, wait on it and set each other's events; members leave
// after a while or are killed, and new ones join. Promises: every join
// succeeds while fewer than eight live members hold slots (the driver keeps
// at most seven others alive when one starts, and tells it how many), no wait
// answers other than "set" or "timed out", nobody hangs or crashes, and the
// group's file goes with its last member.
#include "soak.h"

#include "os_cossync.h"

namespace soak
{
namespace
{
// True when a file of that name lies anywhere below a_strFolder.
bool FileBelow(const std::string& a_strFolder, const std::string& a_strName)
{
    WIN32_FIND_DATAA data;
    HANDLE hfind = FindFirstFileA((a_strFolder + "\\*").c_str(), &data);
    if (hfind == INVALID_HANDLE_VALUE) return false;
    bool bFound = false;
    do
    {
        std::string strEntry = data.cFileName;
        if (strEntry == "." || strEntry == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            bFound = FileBelow(a_strFolder + "\\" + strEntry, a_strName);
        else
            bFound = _stricmp(strEntry.c_str(), a_strName.c_str()) == 0;
    } while (!bFound && FindNextFileA(hfind, &data));
    FindClose(hfind);
    return bFound;
}

class GroupSoak : public Subjects
{
public:
    void Begin(Run& a_run) override
    {
        m_strGroup = a_run.Unique() + ".group";
        for (int i = 0; i < OS_SYNC_GROUPSLOTS; ++i) StartMember(a_run);
    }

    void Ended(Run& a_run, const Child& a_child) override
    {
        a_run.Figures().m_llOperations += a_run.SlotOf(a_child).m_alCount[COUNT_OPERATIONS];
        if (!a_run.Stopping()) StartMember(a_run);
    }

    void End(Run& a_run) override
    {
        if (FileBelow(a_run.Folder(), m_strGroup)) a_run.Violation("the group's file outlived all its members");
    }

private:
    // The members still alive hold a slot each, or will: the new one is told
    // how many, and its join must succeed while they are fewer than eight.
    void StartMember(Run& a_run)
    {
        size_t sizetOthers = a_run.Alive("member").size();
        if (sizetOthers >= static_cast<size_t>(OS_SYNC_GROUPSLOTS)) return;
        a_run.Start("member", m_strGroup + " " + std::to_string(a_run.Moments().Between(20, 120)) + " " +
                                  std::to_string(sizetOthers), true);
    }

    std::string m_strGroup;
};
}  // namespace

std::unique_ptr<Subjects> MakeGroup()
{
    return std::unique_ptr<Subjects>(new GroupSoak);
}
}  // namespace soak
