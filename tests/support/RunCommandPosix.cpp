// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunCommand.h"

#include "support/TempDir.h"

#include <cstdio>
#include <sys/wait.h>

namespace testsupport {

// Output and errors go to two files of a fresh TempDir and are read back before the folder is
// removed at return.
CommandResult RunCommand(const std::string& command) {
    TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    const int status = std::system((command + " >" + ShellQuote(out) + " 2>" + ShellQuote(err)).c_str());
    CommandResult r;
    // A command ended by a signal gives -1.
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadFile(out);
    r.Err = ReadFile(err);
    return r;
}

// Inside single quotes the shell expands nothing; each quote closes, is escaped and reopens: it's
// becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

} // namespace testsupport
