// What a folder and a file hold, read beside the processes that have them open.
#pragma once

#include <string>
#include <vector>

namespace ostest
{
// The names in a folder, "." and ".." left out, in the order the system lists them.
std::vector<std::string> FilesIn(const std::string& a_strFolder);

// A file's bytes, read while others hold it open for writing or deleting;
// empty when it cannot be opened.
std::string ReadOpenFile(const std::string& a_strPath);
}  // namespace ostest
