// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/GuardedBytes.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

GuardedBytes::GuardedBytes(const std::vector<uint8_t>& bytes) {
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // Whole pages for the bytes plus one guard page: 5000 bytes with 4096-byte pages gives (2 + 1)
    // * 4096 = 12288; empty bytes give the guard page alone.
    length_ = ((bytes.size() + page - 1) / page + 1) * page;
    void* map = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<uint8_t*>(map == MAP_FAILED ? nullptr : map);
    // A failed mapping leaves data_ null.
    if (!base_) return;
    ::mprotect(base_ + length_ - page, page, PROT_NONE);
    // Flush against the guard, so byte size() - 1 is the last readable one.
    data_ = base_ + length_ - page - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

GuardedBytes::~GuardedBytes() {
    if (base_) ::munmap(base_, length_);
}

} // namespace testsupport
