// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogue texts are 8-bit bytes; they become QString only where they are drawn, and typed text becomes
// bytes again before the core compares it with them.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Decodes bytes as Windows-1252 (chip::Win1252ToUnicode for each byte).
QString FromWin1252(std::string_view bytes);

// Encodes text as Windows-1252 (chip::UnicodeToWin1252 for each character; '?' where the code page has none).
std::string ToWin1252(const QString& text);

} // namespace platform
