// Documents for the XML benchmarks, in the subset our reader accepts and that
// every XML parser reads the same way (single-quoted properties, no comments,
// no entities).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace osbench
{
// A registration-like document of at least a_sizetBytes bytes: a declaration,
// a root holding modules, each with properties, settings with text values, an
// empty feature element and a nested option list; indented, four levels deep.
std::string RegistrationDocument(size_t a_sizetBytes);

// A root holding a_lAtoms - 1 empty elements: a_lAtoms atoms in all.
std::string AtomsDocument(int32_t a_lAtoms);
}  // namespace osbench
