// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogue texts are Windows-1252 bytes. These turn them into Unicode at the edges (screen, CSV, JSON)
// and turn typed text back into catalogue bytes.
#pragma once

#include <string>
#include <string_view>

namespace chip {

// The code point of a Windows-1252 byte; the five bytes without a character map to U+0081 etc. as is.
char32_t Win1252ToUnicode(unsigned char byte);
std::string Win1252ToUtf8(std::string_view bytes);

// The Windows-1252 byte of a code point, or missing when it has none.
char UnicodeToWin1252(char32_t cp, char missing = '?');
// Text typed as UTF-8 as catalogue bytes, missing for each character without a byte; input that is not
// valid UTF-8 is taken as bytes already.
std::string Utf8ToWin1252(std::string_view utf8, char missing = '?');

} // namespace chip
