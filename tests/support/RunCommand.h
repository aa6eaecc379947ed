// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a shell command and captures what it prints, for tests of the command-line tools.
#pragma once

#include <string>

namespace testsupport {

struct CommandResult {
    int ExitCode = -1;
    std::string Out; // standard output
    std::string Err; // standard error
};

CommandResult RunCommand(const std::string& command);

// Quotes text for the shell.
std::string ShellQuote(const std::string& text);

} // namespace testsupport
