// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a file by name in a folder on case-sensitive and case-insensitive file systems alike.
#pragma once

#include <string>

namespace chip {

// folder + name when folder holds an entry of exactly that name; otherwise the one entry of folder whose
// name equals name ignoring ASCII case, spelt as the folder spells it, if exactly one does; otherwise
// folder + name (which then does not exist, or is not listed in folder, or is one of several spellings).
// folder ends with a separator or is empty.
std::string FindFileInFolder(const std::string& folder, const std::string& name);

} // namespace chip
