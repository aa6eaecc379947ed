// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of a device topic in the demo's help file: the device's package drawn from above (its outline,
// pins and the mark of pin 1) where it sits in the programmer's ZIF socket, directly or on a converter
// board, with the package's name; pin 1 is a hotspot that opens a popup on inserting devices.
#pragma once

#include "core/winhelp/WinHelpWriter.h"

#include <string>
#include <string_view>

namespace chip::winhelp {

constexpr int DevicePictureWidth = 264;
constexpr int DevicePictureHeight = 150;

// package is a package name of the catalogue ("DIP8", "PLCC32", "BGA100", ...; empty for none); the
// hotspot on pin 1 opens the topic of popupContext. A four-bit DIB, packed with LZ77 and run lengths.
BitmapSpec DevicePicture(std::string_view package, const std::string& popupContext);

} // namespace chip::winhelp
