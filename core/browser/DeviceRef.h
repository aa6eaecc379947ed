// SPDX-License-Identifier: GPL-3.0-or-later
// A device paired with its manufacturer: the entries of CandidateList and FoundList.
#pragma once

#include "core/base/LargeMemory.h"
#include "core/catalogue/ChipFormat.h"

#include <cstdint>
#include <vector>

namespace chip {

struct DeviceRef {
    RecordRef Mfr = 0;    // the nearest ManufacturerRecord before the device in ChipSequence
    RecordRef Device = 0; // the DeviceRecord
    uint32_t Ordinal = 0; // the device's position among the devices of ChipSequence (indexes per-load data)
    bool operator==(const DeviceRef&) const = default;
};

// A million rows take 12 MB: their blocks come from LargeAllocator.
using DeviceRefList = std::vector<DeviceRef, LargeAllocator<DeviceRef>>;

} // namespace chip
