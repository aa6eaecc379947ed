// Catalogue texts are Windows-1252 bytes; they become QString only here, at the widget edge, and the
// search text goes back to bytes the same way.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Decodes Windows-1252 bytes (the table is the core's, catalogue/Win1252.h); the five unassigned codes
// map to the control characters of the same value, so every byte round-trips.
QString FromWin1252(std::string_view bytes);

// Encodes text as Windows-1252; a character the code page cannot hold becomes '?'.
std::string ToWin1252(const QString& text);

} // namespace platform
