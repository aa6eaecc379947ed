// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/System.h"

#include <windows.h>

namespace testsupport {

bool FilePermissionsApply() {
    return false;
}

bool MakeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link) {
    // The target is kept as written, and Windows reads only backslashes in it. Without administrator
    // rights Windows makes a link only in developer mode, and only when asked so. Wine says it made the
    // link and makes nothing: the link is looked for.
    const std::filesystem::path written = std::filesystem::path(target).make_preferred();
    if (!::CreateSymbolicLinkW(link.c_str(), written.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

FileSizeLimit::FileSizeLimit(uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

} // namespace testsupport
