// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/System.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

bool FilePermissionsApply() {
    // Root passes permission checks, so the bits keep out only other effective users.
    return ::geteuid() != 0;
}

bool MakeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    rlimit limit{};
    // If the limit cannot be read, nothing changes and Set() is false.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    old_ = limit.rlim_cur;
    // Only the soft limit changes; the hard limit stays, and a value above it makes setrlimit
    // fail.
    limit.rlim_cur = rlim_t(bytes);
    // The write fails with EFBIG instead of the signal ending the process.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (set_) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(old_);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The handler saved in the constructor is put back.
    if (oldHandler_ != nullptr || set_) std::signal(SIGXFSZ, oldHandler_);
}

} // namespace testsupport
