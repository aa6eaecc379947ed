// SPDX-License-Identifier: GPL-3.0-or-later
// What the printed list reads from the main window: its rows as they are shown now, and the catalogue
// version. The main window implements it over its device list.
#pragma once

#include "core/browser/DeviceRows.h"

#include <cstddef>
#include <string_view>

namespace chip {

class DeviceRowSource {
public:
    virtual ~DeviceRowSource() = default;
    // The number of rows the list shows now; it may change between calls.
    virtual size_t RowCount() const = 0;
    // Row i, made on demand; i < RowCount().
    virtual DeviceRow Row(size_t i) const = 0;
    // The catalogue version's bytes (ChipVersion up to its first NUL).
    virtual std::string_view VersionText() const = 0;
};

} // namespace chip
