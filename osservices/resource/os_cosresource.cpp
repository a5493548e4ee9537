// COsResource: the facade, which checks for its implementation before every call.
#include "os_cosresource_impl.h"

// The implementation comes from the tracked allocator; while it is null, every call below answers
// failure, 0 or null.
COsResource::COsResource() : m_posresourceimpl(OsMemNew<COsResourceImpl>(OS_HERE, "COsResourceImpl"))
{
}

// The implementation's destructor releases the enumeration buffer.
COsResource::~COsResource()
{
    if (!m_posresourceimpl) return;
    // Released before deletion, so a resource Get holds, and a library it loaded, is let go first.
    m_posresourceimpl->Release();
    OsMemDelete(OS_HERE, m_posresourceimpl);
}

// Logs a warning on each call that finds no implementation; the calls that use it then answer 1, 0
// or null.
bool COsResource::HasImpl() const
{
    if (m_posresourceimpl) return true;
    OSLOG(OS_LOG_WARNING, "m_posresourceimpl is null...");
    return false;
}

EOSSTS COsResource::Get(const char* a_szLibrary, const char* a_szResourceName, int32_t a_eosresourcetype)
{
    return HasImpl() ? m_posresourceimpl->Get(a_szLibrary, a_szResourceName, a_eosresourcetype) : OS_STS_FAILURE;
}

void COsResource::Release()
{
    // Release and FindClose test the pointer directly, so cleanup on a missing implementation logs
    // nothing.
    if (m_posresourceimpl) m_posresourceimpl->Release();
}

uint32_t COsResource::GetSize()
{
    // Reads the implementation's record directly, with no check of its own.
    return HasImpl() ? m_posresourceimpl->pod.m_u32Size : 0;
}

const void* COsResource::GetData()
{
    return HasImpl() ? m_posresourceimpl->pod.m_pbData : nullptr;
}

EOSSTS COsResource::Update(const char* a_szFilename, const char* a_szResourceName, int32_t a_eosresourcetype,
                           uint32_t a_u32Size, const void* a_pvData, bool a_bTrailer)
{
    return HasImpl() ? m_posresourceimpl->Update(a_szFilename, a_szResourceName, a_eosresourcetype, a_u32Size,
                                                 a_pvData, a_bTrailer)
                     : OS_STS_FAILURE;
}

EOSSTS COsResource::FindFirst(const char* a_szLibrary, char* a_szResourceName, int32_t a_lSize)
{
    return HasImpl() ? m_posresourceimpl->FindFirst(a_szLibrary, a_szResourceName, a_lSize) : OS_STS_FAILURE;
}

EOSSTS COsResource::FindNext(char* a_szResourceName, int32_t a_lSize)
{
    return HasImpl() ? m_posresourceimpl->FindNext(a_szResourceName, a_lSize) : OS_STS_FAILURE;
}

void COsResource::FindClose()
{
    if (m_posresourceimpl) m_posresourceimpl->FindClose();
}
