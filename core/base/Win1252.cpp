// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/Win1252.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace chip {

namespace {
// 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one, two or three UTF-8 bytes, enough for every code point Win1252ToUnicode returns, all
// below U+10000. For example, U+20AC becomes E2 82 AC: 0xE0|2, 0x80|0x02 and 0x80|0x2C.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes UTF-8 strictly; nullopt on any malformed sequence.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> cps;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes that the lead byte announces. A stray continuation
        // byte (10xxxxxx) or a lead of F8 or above gives -1.
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0) return std::nullopt;
        // The mask 0x3F >> n keeps the lead byte's payload bits: 0x1F for two-byte forms, 0x0F for
        // three and 0x07 for four.
        char32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            // A sequence cut short by the end of the text is rejected.
            if (i + size_t(k) >= s.size()) return std::nullopt;
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc & 0xC0) != 0x80) return std::nullopt;
            cp = cp << 6 | (cc & 0x3F);
        }
        static constexpr char32_t Min[] = {0, 0x80, 0x800, 0x10000};
        // Min[n] rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values
        // past U+10FFFF are rejected too.
        if (cp < Min[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        cps.push_back(cp);
        i += size_t(n) + 1;
    }
    return cps;
}
} // namespace

char32_t Win1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : char32_t(byte);
}

std::string Win1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Runs of ASCII, which most texts are entirely, are copied as they are.
    for (size_t i = 0; i < bytes.size();) {
        size_t ascii = i;
        // Tests eight bytes per step; any set high bit stops the step, and the byte loop below
        // finishes the ASCII run.
        for (uint64_t word; ascii + 8 <= bytes.size(); ascii += 8) {
            std::memcpy(&word, bytes.data() + ascii, 8);
            if (word & 0x8080808080808080u) break;
        }
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80)
            ++ascii;
        out.append(bytes.data() + i, ascii - i);
        if (ascii < bytes.size())
            AppendUtf8(out, Win1252ToUnicode(static_cast<unsigned char>(bytes[ascii++])));
        i = ascii;
    }
    return out;
}

char UnicodeToWin1252(char32_t cp, char missing) {
    // ASCII and 0xA0 to 0xFF map to themselves. For 0x80 to 0x9F, only the High entries match, so
    // U+20AC gives 0x80 and U+0081 gives 0x81.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
    for (int i = 0; i < 32; ++i)
        if (High[i] == cp) return char(0x80 + i);
    return missing;
}

std::string Utf8ToWin1252(std::string_view utf8, char missing) {
    const auto cps = DecodeUtf8(utf8);
    if (!cps) return std::string(utf8);
    std::string out;
    out.reserve(cps->size());
    for (char32_t cp : *cps)
        out += UnicodeToWin1252(cp, missing);
    return out;
}

} // namespace chip
