// Catalogue texts are Windows-1252 bytes; they become QString only here, at the widget edge, and the
// search text goes back to bytes the same way.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Decodes Windows-1252 bytes. The five codes that code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same value, so every byte round-trips.
QString FromWin1252(std::string_view bytes);

// Encodes text as Windows-1252; a character the code page cannot hold becomes '?'.
std::string ToWin1252(const QString& text);

} // namespace platform
