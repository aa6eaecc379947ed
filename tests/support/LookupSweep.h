// SPDX-License-Identifier: GPL-3.0-or-later
// Every lookup the browser makes, for every device of a loaded catalogue: the corpus test and the fuzz
// target both run it over damaged files.
#pragma once

#include "core/catalogue/ChipBinThr.h"

#include <string>
#include <vector>

namespace testsupport {

// Runs PartName, PackageNames, ConverterNames, HasPackage, PackageIndexOf, PackageNameById, TypeName,
// AdapterIndexOf, AdapterName, BoardIndexOf and BoardName for each device (and the name of each
// manufacturer) and checks each result: positions in their table's range, texts inside ChipImage,
// TypeName raising ListIndexError exactly for an index beyond the type table. Returns one line per broken
// rule; empty when all hold.
std::vector<std::string> SweepLookups(const chip::Catalogue& catalogue);

} // namespace testsupport
