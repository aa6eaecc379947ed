// SPDX-License-Identifier: GPL-3.0-or-later
// Large blocks on Windows: committed with VirtualAlloc, in large pages where the account holds the right to
// lock pages in memory (SeLockMemoryPrivilege), else in ordinary ones.
#include "core/base/LargeMemory.h"

#include <windows.h>

namespace chip {

namespace {

// The large-page size when the process may use large pages (the privilege held and enabled), else 0.
size_t LargePage() {
    static const size_t page = [] {
        const size_t size = ::GetLargePageMinimum();
        if (size == 0) return size_t(0);
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return size_t(0);
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        bool held =
            ::LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
            ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
            ::GetLastError() == ERROR_SUCCESS; // not ERROR_NOT_ALL_ASSIGNED: the account holds it
        ::CloseHandle(token);
        return held ? size : size_t(0);
    }();
    return page;
}

} // namespace

void* MapLargeBlock(size_t bytes) {
    if (const size_t page = LargePage()) {
        const size_t length = (bytes + page - 1) / page * page;
        if (void* block =
                ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE))
            return block;
    }
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapLargeBlock(void* block, size_t) {
    if (block) ::VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace chip
