/*
 * Builds the XML benchmark documents as strings: a registration-like text grown one module at a
 * time until it reaches a requested size, and a flat root of empty elements sized by its atom
 * count.
 */
#include "bench_xml_documents.h"

#include <cstdio>

namespace osbench
{
namespace
{
// Each module varies with its number. For module 7: LogLevel 7 % 5 = 2, enabled 7 % 2 = 1, version
// 4.2.7, resolution 150 * (1 + 7 % 4) = 600, and kind "driver" because 7 % 3 is not zero.
void AppendModule(std::string& a_str, int a_iModule)
{
    char sz[1024];
    snprintf(sz, sizeof(sz),
             "  <module id='m%05d' name='driver%05d' kind='%s' version='4.2.%d'>\n"
             "    <setting key='LogLevel' type='int'>%d</setting>\n"
             "    <setting key='Folder' type='path'>C:\\ProgramData\\Company\\Scanner\\module%05d</setting>\n"
             "    <setting key='Description' type='string'>Module number %d of the scanner suite, "
             "loaded at start</setting>\n"
             "    <feature id='f%d' enabled='%d'/>\n"
             "    <options>\n"
             "      <option name='resolution'>%d</option>\n"
             "      <option name='color'>rgb24</option>\n"
             "      <option name='duplex' default='no'>yes</option>\n"
             "    </options>\n"
             "  </module>\n",
             a_iModule, a_iModule, a_iModule % 3 ? "driver" : "utility", a_iModule % 10, a_iModule % 5, a_iModule,
             a_iModule, a_iModule, a_iModule % 2, 150 * (1 + a_iModule % 4));
    a_str += sz;
}
}  // namespace

std::string RegistrationDocument(size_t a_sizetBytes)
{
    static const char s_szHead[] =
        "<?xml version='1.0' encoding='UTF-8'?>\n<registration product='Scanner suite' vendor='Company'>\n";
    static const char s_szTail[] = "</registration>\n";
    std::string str;
    str.reserve(a_sizetBytes + 1024);
    str += s_szHead;
    // Appends while the text plus the closing tag would still fall short. The result is therefore
    // at least a_sizetBytes, and less than that plus one module.
    for (int iModule = 1; str.size() + sizeof(s_szTail) - 1 < a_sizetBytes; ++iModule) AppendModule(str, iModule);
    str += s_szTail;
    return str;
}

std::string AtomsDocument(int32_t a_lAtoms)
{
    std::string str;
    str.reserve(static_cast<size_t>(a_lAtoms) * 4 + 8);
    str += "<r>";
    // The root is one atom, so l starts at 1. For 10000 atoms this gives "<r>", 9999 "<e/>" and
    // "</r>": 40003 bytes, inside the reserve of 4 * 10000 + 8.
    for (int32_t l = 1; l < a_lAtoms; ++l) str += "<e/>";
    str += "</r>";
    return str;
}
}  // namespace osbench
