// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes whose last one lies right before a page the process may not read: a read past their end stops the
// test at once (GuardedBytesPosix.cpp, GuardedBytesWindows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<uint8_t>& bytes);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const uint8_t* Data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t length_ = 0;
};

} // namespace testsupport
