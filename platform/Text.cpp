#include "platform/Text.h"

#include "catalogue/Win1252.h"

namespace platform {

QString FromWin1252(std::string_view bytes) {
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // Every Windows-1252 character lies in the basic plane: one QChar per byte.
    for (unsigned char c : bytes) *out++ = QChar(char16_t(chip::Win1252ToUnicode(c)));
    return text;
}

std::string ToWin1252(const QString& text) {
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    for (QChar ch : text) bytes.push_back(chip::UnicodeToWin1252(ch.unicode()));
    return bytes;
}

} // namespace platform
