// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/System.h"

namespace testsupport {

bool FilePermissionsApply() {
    return false;
}

FileSizeLimit::FileSizeLimit(uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

} // namespace testsupport
