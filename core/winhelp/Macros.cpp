// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/winhelp/Macros.h"

#include <algorithm>
#include <cctype>

namespace chip::winhelp {

namespace {
enum class Arg : uint8_t { Text, Number };

// The macros that may run: their names (long and short), what they do, and their arguments (the
// optional ones last).
struct Allowed {
    std::string_view Name, Short;
    Navigation::Kind Action;
    std::vector<Arg> Args;
    // The number of leading Args that must be given; any later ones are optional.
    size_t Required;
};
// Action is what the arguments become: JumpId yields a JumpContext (a context string), and
// JumpContext yields a JumpNumber (a number).
const Allowed AllowedMacros[] = {
    {"JumpId", "JI", Navigation::JumpContext, {Arg::Text, Arg::Text}, 2},
    {"PopupId", "PI", Navigation::PopupContext, {Arg::Text, Arg::Text}, 2},
    {"JumpContext", "JC", Navigation::JumpNumber, {Arg::Text, Arg::Number}, 2},
    {"PopupContext", "PC", Navigation::PopupNumber, {Arg::Text, Arg::Number}, 2},
    {"JumpKeyword", "JK", Navigation::JumpKeyword, {Arg::Text, Arg::Text}, 2},
    {"KLink", "KL", Navigation::KeywordLink, {Arg::Text, Arg::Number, Arg::Text, Arg::Text}, 1},
    {"ALink", "AL", Navigation::AKeywordLink, {Arg::Text, Arg::Number, Arg::Text, Arg::Text}, 1},
    {"Back", "", Navigation::Back, {}, 0},
    {"Contents", "", Navigation::Contents, {}, 0},
};

bool SameName(std::string_view a, std::string_view b) {
    // Compares case-insensitively; an empty short name, as Back and Contents have, matches
    // nothing.
    return !b.empty() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Blanks are skipped first, so trailing spaces and tabs count as the end.
    bool AtEnd() {
        Space();
        return p_ >= s_.size();
    }
    bool Take(char c) {
        Space();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    std::optional<std::string> Name() {
        Space();
        const size_t start = p_;
        while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_'))
            ++p_;
        if (p_ == start) return std::nullopt;
        return std::string(s_.substr(start, p_ - start));
    }
    // "text" or `text' (the help compilers' two quotes); a quote of the other kind may stand inside.
    std::optional<std::string> Quoted() {
        Space();
        if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '`')) return std::nullopt;
        // An opening " closes at the next ", and an opening ` closes at the next '; there is no
        // escaping, so `say "x"' gives say "x".
        const char close = s_[p_] == '"' ? '"' : '\'';
        const size_t end = s_.find(close, p_ + 1);
        if (end == std::string_view::npos) return std::nullopt;
        std::string text(s_.substr(p_ + 1, end - p_ - 1));
        p_ = end + 1;
        return text;
    }
    // A decimal or 0x hexadecimal number, unsigned, of at most 32 bits.
    std::optional<uint32_t> Number() {
        Space();
        int base = 10;
        // "0x" with no hex digit after it gives nullopt, because digits stays 0.
        if (s_.substr(p_).starts_with("0x") || s_.substr(p_).starts_with("0X")) {
            base = 16;
            p_ += 2;
        }
        uint64_t v = 0;
        size_t digits = 0;
        for (; p_ < s_.size(); ++p_, ++digits) {
            const char c = char(std::tolower(static_cast<unsigned char>(s_[p_])));
            const int d = c >= '0' && c <= '9'                 ? c - '0'
                          : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                               : -1;
            if (d < 0) break;
            v = v * uint64_t(base) + uint64_t(d);
            // Checked after every digit, so v never exceeds UINT32_MAX × 16 + 15 and cannot
            // overflow its 64 bits.
            if (v > UINT32_MAX) return std::nullopt;
        }
        if (digits == 0) return std::nullopt;
        return uint32_t(v);
    }

private:
    void Space() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t'))
            ++p_;
    }
    std::string_view s_;
    size_t p_ = 0;
};

// "file.hlp>window" names the file; the window is this viewer's one window.
std::string FileOnly(const std::string& file) {
    return file.substr(0, file.find('>'));
}

std::vector<std::string> SplitKeywords(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    // Using <= also handles the piece after the last ';'. Pieces are trimmed of spaces and blank
    // ones are dropped: "a ; b;;" gives a and b.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string k = list.substr(start, end - start);
        const size_t first = k.find_first_not_of(' ');
        if (first != std::string::npos) out.push_back(k.substr(first, k.find_last_not_of(' ') - first + 1));
        start = end + 1;
    }
    return out;
}

std::optional<Navigation> ParseOne(Parser& p) {
    const auto name = p.Name();
    if (!name) return std::nullopt;
    const auto rule = std::find_if(std::begin(AllowedMacros), std::end(AllowedMacros), [&](const Allowed& a) {
        return SameName(*name, a.Name) || SameName(*name, a.Short);
    });
    if (rule == std::end(AllowedMacros)) return std::nullopt;
    std::vector<std::string> texts;
    std::vector<uint32_t> numbers;
    size_t count = 0;
    // Parentheses are optional, so "Back" and "Back()" are both accepted; without them count stays
    // 0, and only macros that require no arguments pass.
    const bool parenthesised = p.Take('(');
    if (parenthesised && !p.Take(')')) {
        do {
            // More arguments than the rule lists rejects the macro.
            if (count >= rule->Args.size()) return std::nullopt;
            if (rule->Args[count] == Arg::Text) {
                auto t = p.Quoted();
                if (!t) return std::nullopt;
                texts.push_back(std::move(*t));
            } else {
                auto n = p.Number();
                if (!n) return std::nullopt;
                numbers.push_back(*n);
            }
            ++count;
        } while (p.Take(','));
        if (!p.Take(')')) return std::nullopt;
    }
    // Having at least Required arguments ensures that the texts and numbers indexed below exist.
    if (count < rule->Required) return std::nullopt;
    Navigation n;
    n.Action = rule->Action;
    switch (n.Action) {
    case Navigation::JumpContext:
    case Navigation::PopupContext:
        n.File = FileOnly(texts[0]);
        n.Context = texts[1];
        break;
    case Navigation::JumpNumber:
    case Navigation::PopupNumber:
        n.File = FileOnly(texts[0]);
        n.Number = numbers[0];
        break;
    case Navigation::JumpKeyword:
        n.File = FileOnly(texts[0]);
        // JumpKeyword takes its text as one keyword, unsplit.
        n.Keywords = {texts[1]};
        break;
    case Navigation::KeywordLink:
    case Navigation::AKeywordLink:
        n.Keywords = SplitKeywords(texts[0]);
        // A keyword list made only of blanks and semicolons is rejected.
        if (n.Keywords.empty()) return std::nullopt;
        break;
    case Navigation::Back:
    case Navigation::Contents:
        break;
    }
    return n;
}
} // namespace

std::optional<std::vector<Navigation>> AllowedNavigation(std::string_view macro) {
    Parser p(macro);
    std::vector<Navigation> out;
    // The whole string must be allowed macros separated by ';' or ':'; any unknown macro, bad
    // argument or text left over rejects all of it.
    do {
        auto n = ParseOne(p);
        if (!n) return std::nullopt;
        out.push_back(std::move(*n));
    } while (p.Take(';') || p.Take(':'));
    if (!p.AtEnd()) return std::nullopt;
    return out;
}

} // namespace chip::winhelp
