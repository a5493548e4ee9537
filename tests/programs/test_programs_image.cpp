// What the shipped program files carry: only Windows system DLLs in their
// import tables (no compiler runtime DLLs) and the "asInvoker" manifest.
#include "os_testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace
{
// Reads the whole file as raw bytes. A missing or unreadable file gives an empty vector, which At
// then refuses at every offset, so ImportedDlls returns an empty set for it.
std::vector<unsigned char> ReadWholeFile(const std::string& a_strPath)
{
    std::ifstream file(a_strPath, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns a typed view at a_sizetOffset only when all sizeof(T) bytes lie inside the image, and
// null otherwise. Each header read below goes through this check before it is dereferenced.
template <class T>
const T* At(const std::vector<unsigned char>& a_image, size_t a_sizetOffset)
{
    if (a_sizetOffset + sizeof(T) > a_image.size()) return nullptr;
    return reinterpret_cast<const T*>(a_image.data() + a_sizetOffset);
}

// File offset of a relative virtual address, through the section table.
size_t OffsetOfRva(const IMAGE_SECTION_HEADER* a_psection, int a_iSections, DWORD a_dwRva)
{
    for (int i = 0; i < a_iSections; ++i)
    {
        DWORD dwStart = a_psection[i].VirtualAddress;
        // The larger of the in-memory size and the on-disk size is used, so an address that falls
        // inside either span still maps to the file.
        DWORD dwSize = std::max(a_psection[i].Misc.VirtualSize, a_psection[i].SizeOfRawData);
        // Example: a section with VirtualAddress 0x2000 and PointerToRawData 0x800 maps RVA 0x2010
        // to file offset 0x810.
        if (a_dwRva >= dwStart && a_dwRva < dwStart + dwSize) return a_dwRva - dwStart + a_psection[i].PointerToRawData;
    }
    // No section holds the address.
    return 0;
}

// Names of the DLLs a PE file (32- or 64-bit) imports, lower-cased.
std::set<std::string> ImportedDlls(const std::string& a_strPath)
{
    std::set<std::string> names;
    std::vector<unsigned char> image = ReadWholeFile(a_strPath);
    const IMAGE_DOS_HEADER* pdos = At<IMAGE_DOS_HEADER>(image, 0);
    if (!pdos || pdos->e_magic != IMAGE_DOS_SIGNATURE) return names;
    // e_lfanew is the file offset of the NT headers. Four bytes of PE signature come first, then
    // the file header, then the optional header that opens with its magic word.
    size_t sizetNt = pdos->e_lfanew;
    const IMAGE_FILE_HEADER* pfile = At<IMAGE_FILE_HEADER>(image, sizetNt + 4);
    const WORD* pwMagic = At<WORD>(image, sizetNt + 4 + sizeof(IMAGE_FILE_HEADER));
    if (!pfile || !pwMagic) return names;
    DWORD dwImportRva = 0;
    // The magic decides between the 64-bit and 32-bit optional header layouts, because the data
    // directory sits at a different offset in each.
    if (*pwMagic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        dwImportRva = At<IMAGE_NT_HEADERS64>(image, sizetNt)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    else
        dwImportRva = At<IMAGE_NT_HEADERS32>(image, sizetNt)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    // The section table follows the optional header, whose size the file header records.
    size_t sizetSections = sizetNt + 4 + sizeof(IMAGE_FILE_HEADER) + pfile->SizeOfOptionalHeader;
    const IMAGE_SECTION_HEADER* psection = At<IMAGE_SECTION_HEADER>(image, sizetSections);
    if (!psection) return names;
    size_t sizetImport = OffsetOfRva(psection, pfile->NumberOfSections, dwImportRva);
    // The import descriptors form an array that ends with an entry whose Name is zero. The loop
    // also stops when the next descriptor would run past the image.
    for (const IMAGE_IMPORT_DESCRIPTOR* pimport = At<IMAGE_IMPORT_DESCRIPTOR>(image, sizetImport);
         pimport && pimport->Name; ++pimport)
    {
        size_t sizetName = OffsetOfRva(psection, pfile->NumberOfSections, pimport->Name);
        std::string strName(reinterpret_cast<const char*>(image.data() + sizetName));
        // Lower-casing lets the set compare against the lower-case names in the tests, whatever
        // case the linker stored.
        std::transform(strName.begin(), strName.end(), strName.begin(), ::tolower);
        names.insert(strName);
    }
    return names;
}

// The file is loaded as a data file so that none of its code runs. Resource type 24 with id 1 is
// the manifest that Windows reads when it creates the process. An empty string comes back when the
// file cannot be loaded or has no such manifest.
std::string ManifestOf(const std::string& a_strPath)
{
    HMODULE hmodule = LoadLibraryExA(a_strPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!hmodule) return "";
    std::string strManifest;
    HRSRC hrsrc = FindResourceA(hmodule, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    if (hrsrc)
    {
        const char* pch = static_cast<const char*>(LockResource(LoadResource(hmodule, hrsrc)));
        // The copy length comes from SizeofResource, because the manifest bytes need not end with
        // a terminator.
        if (pch) strManifest.assign(pch, SizeofResource(hmodule, hrsrc));
    }
    FreeLibrary(hmodule);
    return strManifest;
}

// The same program list is used by the import test and the manifest test.
std::vector<std::string> ShippedPrograms()
{
    return {"prepfolders.exe", "language.exe"};
}
}  // namespace

TEST(ProgramImage, ImportsOnlyWindowsSystemDlls)
{
    // Only these DLLs may appear in any shipped program's import table.
    const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "version.dll",
                                          "user32.dll",   "gdi32.dll",  "shell32.dll",  "ole32.dll"};
    for (const std::string& strProgram : ShippedPrograms())
    {
        std::set<std::string> imports = ImportedDlls(ostest::SiblingProgram(strProgram.c_str()));
        // An unreadable file yields an empty set, and an empty set would pass the loop below with
        // nothing checked. Finding kernel32.dll first proves that the table was actually read.
        EXPECT_EQ(1u, imports.count("kernel32.dll")) << strProgram << ": import table not read";
        for (const std::string& strDll : imports) EXPECT_EQ(1u, system.count(strDll)) << strProgram << " imports " << strDll;
    }
}

// Loading the window and shell libraries starts their machinery (fonts, the
// desktop) in the process, which costs more than prepfolders' whole work.
TEST(ProgramImage, PrepfoldersImportsNoWindowOrShellLibrary)
{
    std::set<std::string> imports = ImportedDlls(ostest::SiblingProgram("prepfolders.exe"));
    // ASSERT rather than EXPECT, because every count of zero below would also hold for an empty
    // set.
    ASSERT_EQ(1u, imports.count("kernel32.dll")) << "import table not read";
    for (const char* szDll : {"user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll"})
        EXPECT_EQ(0u, imports.count(szDll)) << szDll;
}

TEST(ProgramImage, CarriesTheAsInvokerManifest)
{
    for (const std::string& strProgram : ShippedPrograms())
    {
        std::string strManifest = ManifestOf(ostest::SiblingProgram(strProgram.c_str()));
        // Plain substring searches in the manifest text; an empty manifest fails both of them.
        EXPECT_NE(std::string::npos, strManifest.find("level=\"asInvoker\"")) << strProgram;
        EXPECT_NE(std::string::npos, strManifest.find("uiAccess=\"false\"")) << strProgram;
    }
}
