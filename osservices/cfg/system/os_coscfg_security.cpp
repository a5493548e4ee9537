// The three process-wide security-attribute sets.
#include "os_coscfg_security.h"

#include <sddl.h>

#include <cstring>

namespace
{
struct SecuritySet
{
    PSID m_psidEveryone;
    PSID m_psidUsers;
    PACL m_pacl;
    PACL m_paclSecond;   // the integrity label's list of the event and mutex sets
    EXPLICIT_ACCESSA m_aexplicit[2];
    PSECURITY_DESCRIPTOR m_psd;
    SECURITY_ATTRIBUTES m_sa;
};

const DWORD s_adwRights[3] = {
    OS_SECURITY_FOLDERRIGHTS,   // directories
    OS_SECURITY_EVENTRIGHTS,    // named events
    OS_SECURITY_MUTEXRIGHTS,    // named mutexes
};

SecuritySet s_aset[3];

void FillEntry(EXPLICIT_ACCESSA* a_pexplicit, DWORD a_dwRights, PSID a_psid, TRUSTEE_TYPE a_trusteetype)
{
    a_pexplicit->grfAccessPermissions = a_dwRights;
    a_pexplicit->grfAccessMode = GRANT_ACCESS;
    a_pexplicit->grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    a_pexplicit->Trustee.pMultipleTrustee = nullptr;
    a_pexplicit->Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    a_pexplicit->Trustee.TrusteeForm = TRUSTEE_IS_SID;
    a_pexplicit->Trustee.TrusteeType = a_trusteetype;
    a_pexplicit->Trustee.ptstrName = static_cast<LPSTR>(a_psid);
}

// Builds one set; false at the first step that fails (the set keeps what it got).
// Named objects also get the medium integrity label; folders take theirs from
// where they are created.
bool BuildSet(SecuritySet* a_pset, DWORD a_dwRights, bool a_bLabel)
{
    if (!ConvertStringSidToSidA("S-1-1-0", &a_pset->m_psidEveryone)) return false;
    if (!ConvertStringSidToSidA("S-1-5-32-545", &a_pset->m_psidUsers)) return false;

    OsSecurityFillGrants(a_pset->m_aexplicit, a_dwRights, a_pset->m_psidEveryone, a_pset->m_psidUsers);
    if (SetEntriesInAclA(2, a_pset->m_aexplicit, nullptr, &a_pset->m_pacl) != ERROR_SUCCESS) return false;

    // The descriptor lives in a block of its own, committed read-write.
    a_pset->m_psd = VirtualAlloc(nullptr, SECURITY_DESCRIPTOR_MIN_LENGTH, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!a_pset->m_psd) return false;
    if (!InitializeSecurityDescriptor(a_pset->m_psd, SECURITY_DESCRIPTOR_REVISION)) return false;
    if (!SetSecurityDescriptorDacl(a_pset->m_psd, TRUE, a_pset->m_pacl, FALSE)) return false;
    if (a_bLabel) OsSecurityAddMediumLabel(a_pset->m_psd, &a_pset->m_paclSecond);

    a_pset->m_sa.nLength = sizeof(SECURITY_ATTRIBUTES);
    a_pset->m_sa.lpSecurityDescriptor = a_pset->m_psd;
    a_pset->m_sa.bInheritHandle = FALSE;
    return true;
}

// Identifiers made from their string forms and the access lists come from
// LocalAlloc; each is released by its own allocator's release.
void FreeSet(SecuritySet* a_pset)
{
    if (a_pset->m_psd) VirtualFree(a_pset->m_psd, 0, MEM_RELEASE);
    if (a_pset->m_psidEveryone) LocalFree(a_pset->m_psidEveryone);
    if (a_pset->m_psidUsers) LocalFree(a_pset->m_psidUsers);
    if (a_pset->m_pacl) LocalFree(a_pset->m_pacl);
    if (a_pset->m_paclSecond) LocalFree(a_pset->m_paclSecond);
    memset(a_pset, 0, sizeof(*a_pset));
}

// The one program that must not keep lpk.dll loaded once the services start.
void ReleaseLpk(const char* a_szUniqueName)
{
    if (!a_szUniqueName || strcmp(a_szUniqueName, "vorexe") != 0) return;
    HMODULE hlpk = GetModuleHandleA("lpk.dll");
    if (hlpk) FreeLibrary(hlpk);
}
}  // namespace

void OsSecurityFillGrants(EXPLICIT_ACCESSA (&a_aexplicit)[2], DWORD a_dwRights, PSID a_psidEveryone, PSID a_psidUsers)
{
    FillEntry(&a_aexplicit[0], a_dwRights, a_psidEveryone, TRUSTEE_IS_WELL_KNOWN_GROUP);
    FillEntry(&a_aexplicit[1], a_dwRights, a_psidUsers, TRUSTEE_IS_GROUP);
}

bool OsSecurityAddMediumLabel(PSECURITY_DESCRIPTOR a_psd, PACL* a_ppaclLabel)
{
    *a_ppaclLabel = nullptr;
    PSECURITY_DESCRIPTOR psdLabel = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(OS_SECURITY_MEDIUMLABEL, SDDL_REVISION_1, &psdLabel,
                                                              nullptr))
        return false;
    BOOL bPresent = FALSE;
    BOOL bDefaulted = FALSE;
    PACL paclLabel = nullptr;
    bool bAdded = false;
    if (GetSecurityDescriptorSacl(psdLabel, &bPresent, &paclLabel, &bDefaulted) && bPresent && paclLabel)
    {
        // A copy of its own: the list inside the converted descriptor goes with it.
        PACL paclCopy = static_cast<PACL>(LocalAlloc(LMEM_FIXED, paclLabel->AclSize));
        if (paclCopy)
        {
            memcpy(paclCopy, paclLabel, paclLabel->AclSize);
            bAdded = SetSecurityDescriptorSacl(a_psd, TRUE, paclCopy, FALSE) != 0;
            if (bAdded) *a_ppaclLabel = paclCopy;
            else LocalFree(paclCopy);
        }
    }
    LocalFree(psdLabel);
    return bAdded;
}

void CreateSecurityAttributes(const char* a_szUniqueName)
{
    ReleaseSecurityAttributes();
    for (int i = 0; i < 3; ++i)
    {
        if (!BuildSet(&s_aset[i], s_adwRights[i], i > 0)) return;
    }
    ReleaseLpk(a_szUniqueName);
}

void ReleaseSecurityAttributes()
{
    for (SecuritySet& set : s_aset) FreeSet(&set);
}

SECURITY_ATTRIBUTES* GetDirectorySecurity()
{
    return &s_aset[0].m_sa;
}

SECURITY_ATTRIBUTES* GetEventSecurity()
{
    return &s_aset[1].m_sa;
}

SECURITY_ATTRIBUTES* GetMutexSecurity()
{
    return &s_aset[2].m_sa;
}
