// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a file by name in a folder on case-sensitive and case-insensitive file systems alike.
#pragma once

#include <string>

namespace chip {

// folder + name when that names an existing entry; otherwise the one entry of folder whose name equals
// name ignoring ASCII case, if exactly one does; otherwise folder + name (which then does not exist).
// folder ends with a separator or is empty.
std::string FindFileInFolder(const std::string& folder, const std::string& name);

} // namespace chip
