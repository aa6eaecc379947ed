// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/browser/DeviceBrowser.h"

#include <algorithm>

namespace chip {

DeviceBrowser::DeviceBrowser(const Catalogue& cat, bool scans) : cat_(cat), index_(cat, scans) {}

// Linear scan returning the index of the first equal entry; rows are FoundList positions, so this
// follows any sort applied.
long DeviceBrowser::RowOf(const DeviceRef& entry) const {
    const auto at = std::find(Found.FoundList.begin(), Found.FoundList.end(), entry);
    return at == Found.FoundList.end() ? -1 : long(at - Found.FoundList.begin());
}

} // namespace chip
