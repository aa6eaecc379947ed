// SPDX-License-Identifier: GPL-3.0-or-later
// File names on POSIX systems: the bytes are the name.
#include "core/base/FileName.h"

#include <cerrno>
#include <sys/stat.h>

namespace chip {

std::filesystem::path PathFromName(const std::string& name) {
    return std::filesystem::path(name);
}

std::string NameFromPath(const std::filesystem::path& path) {
    return path.string();
}

std::FILE* OpenFile(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}

// stat follows symbolic links. On failure only Error is filled, and Folder, Regular and Size keep
// their false and zero defaults.
FileStatus StatusOf(const std::string& name) {
    FileStatus status;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        status.Error = errno;
        return status;
    }
    status.Folder = S_ISDIR(st.st_mode);
    status.Regular = S_ISREG(st.st_mode);
    status.Size = uint64_t(st.st_size);
    return status;
}

// The arguments are copied as the system's own bytes, with nothing converted.
std::vector<std::string> ArgumentTexts(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// POSIX streams do not translate line ends, so there is nothing to switch.
void BinaryStandardStreams() {}

} // namespace chip
