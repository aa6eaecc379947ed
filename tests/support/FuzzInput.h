// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets read their input through a real file, so that the loader's whole path runs.
#pragma once

#include <string>

namespace testsupport {

// Writes bytes to this process's input file (made on first use, removed at exit) and returns its path.
const std::string& WriteFuzzInput(const std::string& bytes);

} // namespace testsupport
