// SPDX-License-Identifier: GPL-3.0-or-later
// Help macros, read strictly, and the one rule for which of them may run: only those that move within
// help files (jumps, popups, keyword look-ups, Back, Contents). Every other macro (ExecProgram,
// RegisterRoutine and the rest) is never run, nor is a macro whose arguments do not parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chip::winhelp {

// What a macro that may run does.
struct Navigation {
    enum Kind : uint8_t {
        JumpContext, // to the topic of Context (a context name) in File
        PopupContext,
        JumpNumber, // to the topic of Number (|CTXOMAP) in File
        PopupNumber,
        JumpKeyword,  // to the first topic of Keywords[0] in File
        KeywordLink,  // KLink: the topics of Keywords (a choice when several)
        AKeywordLink, // ALink: the same over the A-keywords
        Back,
        Contents,
    };
    Kind Action = Back;
    std::string File{}; // empty: the current file; no window part
    std::string Context{};
    uint32_t Number = 0;
    std::vector<std::string> Keywords{};

    bool operator==(const Navigation&) const = default;
};

// The navigation that macro (one macro, or several separated by ';' or ':') performs; nullopt when any
// part is not one that may run, or does not parse.
std::optional<std::vector<Navigation>> AllowedNavigation(std::string_view macro);

} // namespace chip::winhelp
