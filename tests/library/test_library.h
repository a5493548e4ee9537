// What the library tests share: the library built beside them and whether a
// module is loaded into this process.
#pragma once

#include "os_testsupport.h"

#include <windows.h>

#include <string>

namespace libtest
{
// library_module.dll; see library_module.cpp for what it exports.
inline std::string ModulePath()
{
    return ostest::SiblingProgram("library_module.dll");
}

inline bool IsLoaded(const std::string& a_strPath)
{
    return GetModuleHandleA(a_strPath.c_str()) != nullptr;
}

// Every procedure of library_module takes one pointer and answers its number.
inline int Call(void* a_pvProcedure)
{
    return reinterpret_cast<int (*)(void*)>(a_pvProcedure)(nullptr);
}
}  // namespace libtest
