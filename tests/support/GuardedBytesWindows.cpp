// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/GuardedBytes.h"

#include <windows.h>

#include <cstring>

namespace testsupport {

GuardedBytes::GuardedBytes(const std::vector<uint8_t>& bytes) {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    // Same rounding: 100 bytes with 4096-byte pages gives (1 + 1) * 4096 = 8192, one data page and
    // the guard page.
    length_ = ((bytes.size() + page - 1) / page + 1) * page;
    base_ = static_cast<uint8_t*>(::VirtualAlloc(nullptr, length_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    // If allocation fails, Data() stays null.
    if (!base_) return;
    DWORD old = 0;
    ::VirtualProtect(base_ + length_ - page, page, PAGE_NOACCESS, &old);
    // The bytes end where the no-access page begins; with no bytes, data_ points at that page
    // itself.
    data_ = base_ + length_ - page - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

GuardedBytes::~GuardedBytes() {
    // MEM_RELEASE needs size 0 and frees the whole allocation made above.
    if (base_) ::VirtualFree(base_, 0, MEM_RELEASE);
}

} // namespace testsupport
