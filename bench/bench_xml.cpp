// Loading XML documents of growing size: one operation is one atom, so a load
// whose cost grows linearly with the document shows the same ns/op at every
// size. The peer is a plain linear pass over the same bytes (a copy of the
// document and an index of every '<' in a growing vector), the least any
// parser has to do; the ratio stays flat when our load is linear too.
#include "os_bench.h"
#include "os_cosmem.h"
#include "os_cosxml.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A root holding a_lAtoms - 1 empty elements: a_lAtoms atoms in all.
std::string Document(int32_t a_lAtoms)
{
    std::string str;
    str.reserve(static_cast<size_t>(a_lAtoms) * 4 + 8);
    str += "<r>";
    for (int32_t l = 1; l < a_lAtoms; ++l) str += "<e/>";
    str += "</r>";
    return str;
}

void RunCase(int32_t a_lAtoms, int32_t a_lRuns)
{
    const std::string strDocument = Document(a_lAtoms);
    const int32_t lLength = static_cast<int32_t>(strDocument.size());
    bool bFailed = false;

    // A fresh object per load: a reused one keeps its lists and would not grow them.
    osbench::Side sideOurs = {"COsXml load", [&](int32_t) {
                                  COsXml osxml;
                                  if (osxml.DocumentLoad(strDocument.data(), lLength) != OS_STS_SUCCESS ||
                                      osxml.m_posxmlimpl->pod.m_lAtomsInUse != a_lAtoms)
                                      bFailed = true;
                              }};
    osbench::Side sidePeer = {"copy + index of '<'", [&](int32_t) {
                                  std::string strCopy(strDocument);
                                  std::vector<int32_t> alOpen;
                                  for (const char* pch = strCopy.c_str(); (pch = strchr(pch, '<')) != nullptr; ++pch)
                                      alOpen.push_back(static_cast<int32_t>(pch - strCopy.c_str()));
                                  if (alOpen.empty()) bFailed = true;
                              }};
    osbench::Settings settings;
    settings.m_lRuns = a_lRuns;
    settings.m_lOperations = a_lAtoms;
    char szCase[64];
    snprintf(szCase, sizeof(szCase), "load %8d atoms (%7d B), per atom", static_cast<int>(a_lAtoms),
             static_cast<int>(lLength));
    osbench::Compare(szCase, sideOurs, sidePeer, settings);
    if (bFailed) printf("  the load of %d atoms failed\n", static_cast<int>(a_lAtoms));
}
}  // namespace

int main()
{
    // The lists come from the process-wide memory manager, as in a started process.
    COsMem osmem(OS_MEM_METHOD_MALLOC, true);
    printf("bench_xml: document load (%d-bit; median of 7 runs, 5 for the largest; one operation = one atom,\n"
           "so the same ns/op at every size means a load time linear in the document)\n",
           static_cast<int>(sizeof(void*) * 8));
    RunCase(10000, 7);
    RunCase(100000, 7);
    RunCase(1000000, 5);
    return 0;
}
