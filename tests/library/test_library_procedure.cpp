// Procedure lookup: plain exports and the decorated names of callback methods.
#include "test_library.h"

#include "os_cosfile.h"

#include <gtest/gtest.h>

using libtest::ModulePath;

namespace
{
class LibraryProcedure : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OS_STS_SUCCESS, m_osfile.OpenLibrary(ModulePath().c_str(), OS_FILEOPEN_LOADLIBRARY, nullptr));
    }

    // The number the procedure found answers, 0 when none was found.
    int Find(const char* a_szProcedure, int32_t a_eosfileprocedure)
    {
        void* pvProcedure = m_osfile.GetProcedure(a_szProcedure, OS_FILE_OWNLIBRARY, a_eosfileprocedure);
        return pvProcedure ? libtest::Call(pvProcedure) : 0;
    }

    COsFile m_osfile;
};

#if defined(_WIN64)
const int s_iWide = 25;   // 64-bit code decorates the pointer argument as PEA
#else
const int s_iWide = 0;
#endif
}  // namespace

TEST_F(LibraryProcedure, EachKindFindsItsOwnFormsInOrder)
{
    const struct
    {
        const char* m_szProcedure;
        int32_t m_eosfileprocedure;
        int m_iFound;   // see library_module.cpp
    } acases[] = {
        {"Plain", OS_FILEPROCEDURE_EXPORT, 7},
        {"Missing", OS_FILEPROCEDURE_EXPORT, 0},
        {"Scan_Stop", OS_FILEPROCEDURE_XMLCALLBACK, 21},         // private
        {"Scan_Start", OS_FILEPROCEDURE_XMLCALLBACK, 22},        // protected before public
        {"dev::Scan_Start", OS_FILEPROCEDURE_XMLCALLBACK, 24},   // the scope goes into the name
        {"Scan_Wide", OS_FILEPROCEDURE_XMLCALLBACK, s_iWide},
        {"Scan_Start", OS_FILEPROCEDURE_SIMCALLBACK, 0},         // takes the other argument type
        {"Sim_Run", OS_FILEPROCEDURE_SIMCALLBACK, 31},
        {"Sim_Run", OS_FILEPROCEDURE_XMLCALLBACK, 0},
        {"Sim_Free", OS_FILEPROCEDURE_SIMCALLBACK, 32},          // a free function
        {"Sim_Free", OS_FILEPROCEDURE_XMLCALLBACK, 0},
        {"Scan_Missing", OS_FILEPROCEDURE_XMLCALLBACK, 0},
        // The names this library's own compiler gave its callbacks.
        {"Native_Start", OS_FILEPROCEDURE_XMLCALLBACK, 41},
        {"dev::Native_Run", OS_FILEPROCEDURE_SIMCALLBACK, 42},
        {"Native_Run", OS_FILEPROCEDURE_SIMCALLBACK, 0},
        {"Native_Free", OS_FILEPROCEDURE_SIMCALLBACK, 43},
        // The class is the text before the first "_": without one there is none.
        {"ScanStart", OS_FILEPROCEDURE_XMLCALLBACK, 0},
        {"dev::ScanStart", OS_FILEPROCEDURE_SIMCALLBACK, 0},
        {"Plain", 0, 0},
        {"Plain", 4, 0},
    };
    for (const auto& c : acases)
    {
        SCOPED_TRACE(std::string(c.m_szProcedure) + " kind " + std::to_string(c.m_eosfileprocedure));
        EXPECT_EQ(c.m_iFound, Find(c.m_szProcedure, c.m_eosfileprocedure));
    }
}

TEST_F(LibraryProcedure, ModuleArgumentAndBadTexts)
{
    HMODULE hkernel32 = GetModuleHandleA("kernel32.dll");
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(hkernel32, "GetTickCount")),
              m_osfile.GetProcedure("GetTickCount", hkernel32, OS_FILEPROCEDURE_EXPORT));
    EXPECT_EQ(nullptr, m_osfile.GetProcedure("GetTickCount", OS_FILE_OWNLIBRARY, OS_FILEPROCEDURE_EXPORT));

    EXPECT_EQ(nullptr, m_osfile.GetProcedure(nullptr, OS_FILE_OWNLIBRARY, OS_FILEPROCEDURE_EXPORT));
    // Longer than any name the lookup builds: refused rather than cut to another name.
    const std::string strLong = "Scan_" + std::string(4000, 'x');
    EXPECT_EQ(nullptr, m_osfile.GetProcedure(strLong.c_str(), OS_FILE_OWNLIBRARY, OS_FILEPROCEDURE_XMLCALLBACK));
    EXPECT_EQ(nullptr, m_osfile.GetProcedure(strLong.c_str(), OS_FILE_OWNLIBRARY, OS_FILEPROCEDURE_EXPORT));

    m_osfile.CloseLibrary();
    EXPECT_EQ(nullptr, m_osfile.GetProcedure("Plain", OS_FILE_OWNLIBRARY, OS_FILEPROCEDURE_EXPORT))
        << "no library of its own any more";
    EXPECT_NE(nullptr, m_osfile.GetProcedure("GetTickCount", hkernel32, OS_FILEPROCEDURE_EXPORT))
        << "another module needs none";
}
