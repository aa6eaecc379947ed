// SPDX-License-Identifier: GPL-3.0-or-later
// The text export command of the main window: the save dialog, then the core's export writer.
#pragma once

#include "core/browser/DeviceRows.h"

#include <cstddef>
#include <functional>
#include <string>

class QWidget;

// Asks for a file name ("Save Device List as...") and writes the header and rows 0 to rowCount-1 there,
// replacing an old file only once the new one is complete. Cancelling touches nothing; a failure is shown
// in an error box that names the file and the reason. The catalogue file the rows come from is never
// replaced. Returns whether the file was written.
bool ExportDeviceList(QWidget* parent, size_t rowCount, const std::function<chip::DeviceRow(size_t)>& row,
                      const std::string& catalogueFile = {});
// The same for rows of cat (the window's found list), whose lines come straight from the catalogue.
bool ExportDeviceList(QWidget* parent, const chip::Catalogue& cat, const chip::DeviceRefList& rows);
