// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/Text.h"

#include "core/base/Win1252.h"

namespace platform {

QString FromWin1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // Every code point of the code page lies in the basic plane: one UTF-16 unit per byte.
    for (char c : bytes)
        *out++ = QChar(static_cast<char16_t>(chip::Win1252ToUnicode(static_cast<unsigned char>(c))));
    return text;
}

std::string ToWin1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text)
        bytes.push_back(chip::UnicodeToWin1252(ch.unicode()));
    return bytes;
}

} // namespace platform
