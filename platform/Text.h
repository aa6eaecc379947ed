// Catalogue texts are 8-bit bytes; they become QString only where they are drawn.
#pragma once

#include <QString>

#include <string_view>

namespace platform {

// Decodes bytes as Windows-1252 (chip::Win1252ToUnicode for each byte).
QString FromWin1252(std::string_view bytes);

} // namespace platform
