// SPDX-License-Identifier: GPL-3.0-or-later
// The rule for which help macros run: only navigation, with strictly parsed arguments.
#include "core/winhelp/Macros.h"

#include <gtest/gtest.h>

using namespace chip::winhelp;

namespace {

// AllowedNavigation returns one Navigation for each macro in a string split by semicolons, or
// nullopt when the string must not run at all. A single disallowed macro or malformed argument
// refuses the whole string, including the allowed macros beside it.
TEST(WinHelpMacros, OnlyNavigationWithWellFormedArgumentsRuns) {
    using N = Navigation;
    struct Case {
        const char* macro;
        // nullopt means refused; an empty vector is never expected.
        std::optional<std::vector<Navigation>> expect;
    };
    // Both quote styles, `…' and "…", are accepted, as are short names in either case (JI, pi, PC)
    // and the bare macro name Contents. A "file>window" argument keeps only the file. Numbers may
    // be decimal or hex, so 0x10 gives 16. A keyword list is split on ';' with blanks trimmed.
    const Case cases[] = {
        {"JumpId(`', `INSERTING')", std::vector<N>{{N::JumpContext, "", "INSERTING"}}},
        {"JI(\"other.hlp>main\", \"intro\")", std::vector<N>{{N::JumpContext, "other.hlp", "intro"}}},
        {"pi(`',`GLOSSARY')", std::vector<N>{{N::PopupContext, "", "GLOSSARY"}}},
        {"JumpContext(`', 1001)", std::vector<N>{{N::JumpNumber, "", "", 1001}}},
        {"PC(`x.hlp', 0x10)", std::vector<N>{{N::PopupNumber, "x.hlp", "", 16}}},
        {"JK(`', `socket')", std::vector<N>{{N::JumpKeyword, "", "", 0, {"socket"}}}},
        {"KLink(`printing; paper', 2)", std::vector<N>{{N::KeywordLink, "", "", 0, {"printing", "paper"}}}},
        {"AL(`ADAPTERS', 1, `', `main')", std::vector<N>{{N::AKeywordLink, "", "", 0, {"ADAPTERS"}}}},
        {"Back()", std::vector<N>{{N::Back}}},
        {"Contents", std::vector<N>{{N::Contents}}},
        {"Back(); JI(`',`A')", std::vector<N>{{N::Back}, {N::JumpContext, "", "A"}}},
        // Never run: other macros, alone or beside allowed ones.
        {"ExecProgram(`notepad.exe', 0)", std::nullopt},
        {"RegisterRoutine(`kernel32',`WinExec',`SU')", std::nullopt},
        {"JI(`',`A'); ExecProgram(`calc', 0)", std::nullopt},
        {"ShellExecute(`x')", std::nullopt},
        // Never run: malformed arguments.
        {"JI(`',`A'", std::nullopt},
        {"JI(`', A)", std::nullopt},
        {"JI(`')", std::nullopt},
        {"JI(`',`A',`B')", std::nullopt},
        {"JC(`', 12x)", std::nullopt},
        {"JC(`', 99999999999)", std::nullopt},
        {"JC(`', `12')", std::nullopt},
        {"KLink(`', 1)", std::nullopt},
        {"KLink(`unterminated)", std::nullopt},
        {"Back() trailing", std::nullopt},
        {"", std::nullopt},
    };
    // Equality of optionals tells a refusal apart from an allowed but different list.
    for (const Case& c : cases)
        EXPECT_EQ(AllowedNavigation(c.macro), c.expect) << c.macro;
}

} // namespace
