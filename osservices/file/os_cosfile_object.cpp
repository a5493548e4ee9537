// COsFile: the facade, which checks for its implementation before every call.
#include "os_cosfile_impl.h"

// A facade over COsFileImpl. The constructor creates the implementation through the memory
// manager, and the destructor gives it back there. Each public call first asks HasImpl, then
// forwards its arguments unchanged. When the implementation is missing, a call logs a warning and
// returns its failure value: 1, -1, false or null. Close and UnlockRegion return 0 instead,
// because then nothing is open or held.
COsFile::COsFile() : m_posfileimpl(OsMemNew<COsFileImpl>(OS_HERE, "COsFileImpl"))
{
}

COsFile::~COsFile()
{
    OsMemDelete(OS_HERE, m_posfileimpl);
}

// Every forwarder calls this first, so a failed creation shows as a warning on each call rather
// than as a null dereference.
bool COsFile::HasImpl() const
{
    if (m_posfileimpl) return true;
    OSLOG(OS_LOG_WARNING, "m_posfileimpl is null...");
    return false;
}

EOSSTS COsFile::Open(const char* a_szFilename, int32_t a_eosfileopen, int32_t a_eosfileaccess, int32_t a_eosfileshare)
{
    return HasImpl() ? m_posfileimpl->Open(a_szFilename, a_eosfileopen, a_eosfileaccess, a_eosfileshare)
                     : OS_STS_FAILURE;
}

bool COsFile::IsOpen()
{
    return HasImpl() && m_posfileimpl->IsOpen();
}

EOSSTS COsFile::Close()
{
    return HasImpl() ? m_posfileimpl->Close() : OS_STS_SUCCESS;
}

EOSSTS COsFile::Read(void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Read)
{
    return HasImpl() ? m_posfileimpl->Read(a_pBuffer, a_u32Bytes, a_pu32Read) : OS_STS_FAILURE;
}

EOSSTS COsFile::Write(const void* a_pBuffer, uint32_t a_u32Bytes, uint32_t* a_pu32Written)
{
    return HasImpl() ? m_posfileimpl->Write(a_pBuffer, a_u32Bytes, a_pu32Written) : OS_STS_FAILURE;
}

EOSSTS COsFile::GetSize(uint32_t* a_psizetBytes)
{
    return HasImpl() ? m_posfileimpl->GetSize(a_psizetBytes) : OS_STS_FAILURE;
}

EOSSTS COsFile::GetName(char* a_szName, int32_t a_lCapacity)
{
    return HasImpl() ? m_posfileimpl->GetName(a_szName, a_lCapacity) : OS_STS_FAILURE;
}

EOSSTS COsFile::GetPosition(uint32_t* a_psizetBytes)
{
    return HasImpl() ? m_posfileimpl->GetPosition(a_psizetBytes) : OS_STS_FAILURE;
}

EOSSTS COsFile::SetPosition(int32_t a_eosfilepointer, int32_t a_lDistance)
{
    return HasImpl() ? m_posfileimpl->SetPosition(a_eosfilepointer, a_lDistance) : OS_STS_FAILURE;
}

EOSSTS COsFile::SetEnd()
{
    return HasImpl() ? m_posfileimpl->SetEnd() : OS_STS_FAILURE;
}

EOSSTS COsFile::Flush()
{
    return HasImpl() ? m_posfileimpl->Flush() : OS_STS_FAILURE;
}

EOSSTS COsFile::GetTimes(OsTimeRecord* a_ptimerecordAccess, OsTimeRecord* a_ptimerecordWrite)
{
    return HasImpl() ? m_posfileimpl->GetTimes(a_ptimerecordAccess, a_ptimerecordWrite) : OS_STS_FAILURE;
}

EOSSTS COsFile::SetTimes(const OsTimeRecord* a_ptimerecordAccess, const OsTimeRecord* a_ptimerecordWrite)
{
    return HasImpl() ? m_posfileimpl->SetTimes(a_ptimerecordAccess, a_ptimerecordWrite) : OS_STS_FAILURE;
}

EOSSTS COsFile::LockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion, int32_t a_lWaitMs)
{
    return HasImpl() ? m_posfileimpl->LockRegion(a_sizetOffset, a_sizetRegion, a_lWaitMs) : OS_STS_FAILURE;
}

EOSSTS COsFile::UnlockRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion)
{
    return HasImpl() ? m_posfileimpl->UnlockRegion(a_sizetOffset, a_sizetRegion) : OS_STS_SUCCESS;
}

EOSSTS COsFile::TestRegion(uint32_t a_sizetOffset, uint32_t a_sizetRegion)
{
    return HasImpl() ? m_posfileimpl->TestRegion(a_sizetOffset, a_sizetRegion) : OS_STS_FAILURE;
}

int32_t COsFile::SetPrintfBufferSize(int32_t a_lBytes)
{
    // -1 cannot be mistaken for a previous size, since buffer sizes are positive.
    return HasImpl() ? m_posfileimpl->SetPrintfBufferSize(a_lBytes) : -1;
}

int32_t COsFile::Printf(const char* a_szFormat, ...)
{
    // The check comes before va_start, so no va_list is started without an implementation. The
    // result is kept in a local so that va_end runs after the forward on every path.
    if (!HasImpl()) return -1;
    va_list args;
    va_start(args, a_szFormat);
    int32_t lWritten = m_posfileimpl->VPrintf(a_szFormat, args);
    va_end(args);
    return lWritten;
}

int32_t COsFile::VPrintf(const char* a_szFormat, va_list a_valist)
{
    // The caller still owns a_valist. It is passed along once, without va_copy.
    return HasImpl() ? m_posfileimpl->VPrintf(a_szFormat, a_valist) : -1;
}

EOSSTS COsFile::OpenLibrary(const char* a_szLibrary, int32_t a_eosfileopen, const char* a_szAlternate)
{
    return HasImpl() ? m_posfileimpl->OpenLibrary(a_szLibrary, a_eosfileopen, a_szAlternate) : OS_STS_FAILURE;
}

void COsFile::CloseLibrary()
{
    // CloseLibrary returns nothing, so without an implementation the warning line is the only
    // sign.
    if (HasImpl()) m_posfileimpl->CloseLibrary();
}

bool COsFile::IsLibraryOpen()
{
    return HasImpl() && m_posfileimpl->IsLibraryOpen();
}

void* COsFile::GetProcedure(const char* a_szProcedure, HMODULE a_hModule, int32_t a_eosfileprocedure)
{
    // a_hModule goes through as given; the implementation resolves OS_FILE_OWNLIBRARY to its own
    // library.
    return HasImpl() ? m_posfileimpl->GetProcedure(a_szProcedure, a_hModule, a_eosfileprocedure) : nullptr;
}

EOSSTS COsFile::PrintRaw(const char* a_szPrinter, const void* a_pData, uint32_t a_u32Bytes)
{
    // PrintRaw and PlaySoundFile need no open file, but they still need the implementation.
    return HasImpl() ? m_posfileimpl->PrintRaw(a_szPrinter, a_pData, a_u32Bytes) : OS_STS_FAILURE;
}

EOSSTS COsFile::PlaySoundFile(const char* a_szSoundName)
{
    return HasImpl() ? m_posfileimpl->PlaySoundFile(a_szSoundName) : OS_STS_FAILURE;
}
