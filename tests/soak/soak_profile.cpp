// Files rewritten whole beside their readers: three processes rewrite one
// profile generation after generation while a fourth reads a key that every
// generation holds; two or three update the resources behind a file's
// trailer while another reads the file. Writers are killed. Promises: no
// read answers "missing" or a damaged value, no write or update fails, the
// files are whole after every kill (each value and resource whole; the
// writers' generations may sit side by side), and once a last write-back
// has run no new version is left beside either file.
#include "soak.h"

#include "../durability/durability.h"

#include "os_coscfg_profile.h"
#include "os_cosmem.h"

namespace soak
{
namespace
{
const durability::Writer s_awriter[] = {durability::Writer::PROFILE, durability::Writer::TRAILER};

// The file's bytes, read as another program would while the writers go on:
// sharing everything, so that the read holds up no writer longer than it lasts.
std::string ReadShared(const std::string& a_strFile)
{
    HANDLE hfile = CreateFileA(a_strFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hfile == INVALID_HANDLE_VALUE) return "";
    std::string strBytes;
    char ach[65536];
    DWORD dwRead = 0;
    while (ReadFile(hfile, ach, sizeof(ach), &dwRead, nullptr) && dwRead > 0) strBytes.append(ach, dwRead);
    CloseHandle(hfile);
    return strBytes;
}

class ProfileSoak : public Subjects
{
public:
    void Begin(Run& a_run) override
    {
        for (durability::Writer writer : s_awriter)
        {
            std::string strFolder = a_run.Folder() + "\\" + durability::WriterName(writer);
            CreateDirectoryA(strFolder.c_str(), nullptr);
            std::string strFile = durability::TargetOf(writer, strFolder);
            m_astrFile.push_back(strFile);
            if (writer == durability::Writer::TRAILER) durability::CreateTrailerBase(strFile);
            // The readers find a whole first generation.
            WriteBack(a_run, writer, strFile, 1);
        }
        for (int i = 0; i < 3; ++i) a_run.Start("profile-writer", Quoted(0), true);
        a_run.Start("profile-reader", Quoted(0), false);
        int iUpdaters = static_cast<int>(a_run.Moments().Between(2, 3));
        for (int i = 0; i < iUpdaters; ++i) a_run.Start("trailer-writer", Quoted(1), true);
        a_run.Start("trailer-reader", Quoted(1), false);
    }

    void Ended(Run& a_run, const Child& a_child) override
    {
        a_run.Figures().m_llOperations += a_run.SlotOf(a_child).m_alCount[COUNT_OPERATIONS];
        if (a_run.Stopping()) return;
        a_run.Start(a_child.m_strRole, Quoted(a_child.m_strRole.compare(0, 7, "profile") == 0 ? 0 : 1),
                    a_child.m_bKillable);
    }

    void AfterKill(Run& a_run) override
    {
        for (size_t i = 0; i < m_astrFile.size(); ++i)
        {
            std::string strFault =
                durability::CheckBytes(s_awriter[i], ReadShared(m_astrFile[i]), durability::Writers::SEVERAL);
            if (!strFault.empty())
                a_run.Violation(std::string("after kill ") + std::to_string(a_run.Figures().m_iKills) + " the " +
                                durability::WriterName(s_awriter[i]) + " file: " + strFault);
        }
    }

    void End(Run& a_run) override
    {
        for (size_t i = 0; i < m_astrFile.size(); ++i)
        {
            WriteBack(a_run, s_awriter[i], m_astrFile[i], 2);
            std::string strFault = durability::CheckFile(s_awriter[i], m_astrFile[i]);
            if (!strFault.empty())
                a_run.Violation(std::string("after the last write-back the ") + durability::WriterName(s_awriter[i]) +
                                " file: " + strFault);
            int iBeside = durability::CountBeside(m_astrFile[i]);
            if (iBeside)
                a_run.Violation(std::to_string(iBeside) + " files are left beside the " +
                                durability::WriterName(s_awriter[i]) + " file after the last write-back");
        }
    }

private:
    std::string Quoted(size_t a_sizetFile) const { return "\"" + m_astrFile[a_sizetFile] + "\""; }

    // A write of this process alone, with its own memory manager for the
    // trailer's copy and its own profile cache, emptied afterwards.
    void WriteBack(Run& a_run, durability::Writer a_writer, const std::string& a_strFile, uint32_t a_u32Generation)
    {
        COsMem osmem(OS_MEM_METHOD_GLOBALALLOC, true);
        std::string strFailure;
        OsProfileFreeAll();
        if (!durability::WriteGeneration(a_writer, a_strFile, a_u32Generation, &strFailure))
            a_run.Violation(std::string("a write-back of the ") + durability::WriterName(a_writer) +
                            " file failed: " + strFailure);
        OsProfileFreeAll();
    }

    std::vector<std::string> m_astrFile;
};
}  // namespace

std::unique_ptr<Subjects> MakeProfile()
{
    return std::unique_ptr<Subjects>(new ProfileSoak);
}
}  // namespace soak
