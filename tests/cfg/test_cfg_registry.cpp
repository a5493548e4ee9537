// Registry reads with key paths at the edge of what the reader takes.
#include "os_coscfg_env.h"
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
const size_t REGISTRY_LONGESTPATH = 255;

// A key below the current user holding a value whose full path is exactly the
// longest one the reader takes.
class RegistryLongPath : public testing::Test
{
protected:
    std::string m_strKey = "Software\\osservices-longpath-" + std::to_string(GetCurrentProcessId());
    std::string m_strValuePath;

    void SetUp() override
    {
        HKEY hkey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, m_strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &hkey, nullptr));
        std::string strName(REGISTRY_LONGESTPATH - m_strKey.size() - 1, 'v');
        m_strValuePath = m_strKey + "\\" + strName;
        RegSetValueExA(hkey, strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("cut"), 4);
        RegCloseKey(hkey);
    }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, m_strKey.c_str()); }
};
}  // namespace

TEST_F(RegistryLongPath, APathThatDoesNotFitIsRefusedNotCut)
{
    ASSERT_EQ(REGISTRY_LONGESTPATH, m_strValuePath.size());
    const struct
    {
        std::string m_strPath;
        EOSSTS m_sts;
        const char* m_szRead;
    } acases[] = {
        {m_strValuePath, OS_STS_SUCCESS, "cut"},
        // Cut to its first 255 characters this path would name the value above.
        {m_strValuePath + "x", OS_STS_BADARGUMENT, "none"},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(c.m_strPath.size());
        char szBuffer[16] = "none";
        EXPECT_EQ(c.m_sts, GetRegistryValue(OS_CFGREGISTRY_CURRENTUSER, c.m_strPath.c_str(), szBuffer, sizeof(szBuffer)));
        EXPECT_STREQ(c.m_szRead, szBuffer);
    }
}
