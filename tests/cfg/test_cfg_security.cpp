// The security-attribute sets: what their descriptors grant, and their lifetime.
#include "os_coscfg_security.h"
#include "os_coscfg_services.h"
#include "os_testsupport.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string SidText(PSID a_psid)
{
    char* psz = nullptr;
    if (!ConvertSidToStringSidA(a_psid, &psz)) return "";
    std::string str(psz);
    LocalFree(psz);
    return str;
}

// Checks that the set's descriptor allows a_dwRights to everyone and to the users group, inherited.
void ExpectGrants(const SECURITY_ATTRIBUTES* a_psa, DWORD a_dwRights)
{
    ASSERT_NE(nullptr, a_psa->lpSecurityDescriptor);
    EXPECT_EQ(sizeof(SECURITY_ATTRIBUTES), a_psa->nLength);
    EXPECT_FALSE(a_psa->bInheritHandle);
    BOOL bPresent = FALSE;
    BOOL bDefaulted = TRUE;
    PACL pacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(a_psa->lpSecurityDescriptor, &bPresent, &pacl, &bDefaulted));
    EXPECT_TRUE(bPresent);
    EXPECT_FALSE(bDefaulted);
    ASSERT_NE(nullptr, pacl);
    ASSERT_EQ(2, pacl->AceCount);
    const char* aszSid[2] = {"S-1-1-0", "S-1-5-32-545"};
    for (DWORD i = 0; i < 2; ++i)
    {
        ACCESS_ALLOWED_ACE* pace = nullptr;
        ASSERT_TRUE(GetAce(pacl, i, reinterpret_cast<void**>(&pace)));
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, pace->Header.AceType);
        EXPECT_EQ(CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE, pace->Header.AceFlags);
        EXPECT_EQ(a_dwRights, pace->Mask);
        EXPECT_EQ(aszSid[i], SidText(&pace->SidStart));
    }
}

bool IsCleared(const SECURITY_ATTRIBUTES* a_psa)
{
    return a_psa->nLength == 0 && a_psa->lpSecurityDescriptor == nullptr;
}

// The medium integrity label of a set's descriptor, or -1 without a label.
long MediumLabelMask(const SECURITY_ATTRIBUTES* a_psa)
{
    BOOL bPresent = FALSE;
    BOOL bDefaulted = FALSE;
    PACL pacl = nullptr;
    if (!GetSecurityDescriptorSacl(a_psa->lpSecurityDescriptor, &bPresent, &pacl, &bDefaulted) || !bPresent || !pacl)
        return -1;
    for (DWORD i = 0; i < pacl->AceCount; ++i)
    {
        ACE_HEADER* pheader = nullptr;
        if (!GetAce(pacl, i, reinterpret_cast<void**>(&pheader)) || pheader->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE)
            continue;
        SYSTEM_MANDATORY_LABEL_ACE* pace = reinterpret_cast<SYSTEM_MANDATORY_LABEL_ACE*>(pheader);
        if (SidText(&pace->SidStart) == "S-1-16-8192") return static_cast<long>(pace->Mask);
    }
    return -1;
}
}  // namespace

// No user of the product tree or of a run's named objects may change their
// access lists or owners: modify rights on folders (read, write, run,
// delete), wait and signal rights on events and mutexes. Named objects carry
// the medium label with no writing up, so that an elevated member of a run
// and the user's programs share them.
TEST(Security, EachSetGrantsItsRightsToEveryoneAndUsers)
{
    CreateSecurityAttributes("sectest");
    ExpectGrants(GetDirectorySecurity(), 0x001301BF);
    ExpectGrants(GetEventSecurity(), 0x00120003);
    ExpectGrants(GetMutexSecurity(), 0x00120001);
    for (DWORD dwRights : {OS_SECURITY_FOLDERRIGHTS, OS_SECURITY_EVENTRIGHTS, OS_SECURITY_MUTEXRIGHTS})
        EXPECT_EQ(0u, dwRights & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL)) << std::hex << dwRights;
    EXPECT_EQ(-1, MediumLabelMask(GetDirectorySecurity())) << "folders take the label of where they are made";
    EXPECT_EQ(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP, MediumLabelMask(GetEventSecurity()));
    EXPECT_EQ(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP, MediumLabelMask(GetMutexSecurity()));
    ReleaseSecurityAttributes();
    EXPECT_TRUE(IsCleared(GetDirectorySecurity()));
    EXPECT_TRUE(IsCleared(GetEventSecurity()));
    EXPECT_TRUE(IsCleared(GetMutexSecurity()));
    ReleaseSecurityAttributes();   // a second release finds nothing to free
    EXPECT_TRUE(IsCleared(GetMutexSecurity()));
}

TEST(Security, SetsAreUsableWithTheSystemCalls)
{
    CreateSecurityAttributes("sectest");
    ostest::TempFolder temp;
    // Wine accepts the descriptor but does not store the list: check the creation only.
    EXPECT_TRUE(CreateDirectoryA(temp.Join("shared").c_str(), GetDirectorySecurity()));
    HANDLE hevent = CreateEventA(GetEventSecurity(), TRUE, FALSE, nullptr);
    HANDLE hmutex = CreateMutexA(GetMutexSecurity(), FALSE, nullptr);
    EXPECT_NE(nullptr, hevent);
    EXPECT_NE(nullptr, hmutex);
    CloseHandle(hevent);
    CloseHandle(hmutex);
    ReleaseSecurityAttributes();
}

TEST(Security, ServiceStartBuildsAndStopReleasesThem)
{
    ostest::EnvScope arguments("ORB_OSSERVICESARGUMENTS", nullptr);
    ostest::TempFolder temp;
    ostest::EnvScope folders("ORB_SHGETFOLDERPATH", temp.Path().c_str());
    OsServicesSetRegistration("<uniquename>sectest</uniquename><entity>application</entity>");
    OsServicesStart(nullptr);
    ExpectGrants(GetDirectorySecurity(), 0x001301BF);
    OsServicesStop();
    OsServicesSetRegistration(nullptr);
    EXPECT_TRUE(IsCleared(GetDirectorySecurity()));
}

TEST(Security, LpkIsReleasedForVorexeOnly)
{
    const std::string strLpk = ostest::SiblingProgram("lpk.dll");
    for (const char* szName : {"Vorexe", "vorexe2", "prepfolders"})
    {
        SCOPED_TRACE(szName);
        HMODULE hlpk = LoadLibraryA(strLpk.c_str());
        ASSERT_NE(nullptr, hlpk);
        CreateSecurityAttributes(szName);
        EXPECT_EQ(hlpk, GetModuleHandleA("lpk.dll"));
        ReleaseSecurityAttributes();
        FreeLibrary(hlpk);
    }
    // Loaded twice, released once by the start: one reference is left.
    HMODULE hlpk = LoadLibraryA(strLpk.c_str());
    LoadLibraryA(strLpk.c_str());
    CreateSecurityAttributes("vorexe");
    EXPECT_EQ(hlpk, GetModuleHandleA("lpk.dll"));
    FreeLibrary(hlpk);
    EXPECT_EQ(nullptr, GetModuleHandleA("lpk.dll"));
    ReleaseSecurityAttributes();
}
