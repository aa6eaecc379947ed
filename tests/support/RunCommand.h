// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a command and captures what it prints, for tests of the command-line tools: through the shell on
// POSIX systems (RunCommandPosix.cpp); on Windows a program and its arguments, started directly
// (RunCommandWindows.cpp).
#pragma once

#include <string>

namespace testsupport {

struct CommandResult {
    int ExitCode = -1;
    std::string Out; // standard output
    std::string Err; // standard error
};

CommandResult RunCommand(const std::string& command);

// Quotes text as one argument: for the shell, or on Windows for the program's command line.
std::string ShellQuote(const std::string& text);

} // namespace testsupport
