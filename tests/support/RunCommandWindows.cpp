// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on Windows: the program is started directly (no cmd.exe, whose quoting differs), its standard
// output and error written to files of a temporary folder.
#include "support/RunCommand.h"

#include "core/base/WideNameWindows.h"
#include "support/TempDir.h"

#include <windows.h>

namespace testsupport {

namespace {
HANDLE CreateOutput(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(chip::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

CommandResult RunCommand(const std::string& command) {
    TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    CommandResult r;
    {
        HANDLE outHandle = CreateOutput(out), errHandle = CreateOutput(err);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = outHandle;
        startup.hStdError = errHandle;
        PROCESS_INFORMATION process{};
        std::wstring line = chip::Wide(command);
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process)) {
            ::WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (::GetExitCodeProcess(process.hProcess, &code)) r.ExitCode = int(code);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
        ::CloseHandle(outHandle);
        ::CloseHandle(errHandle);
    }
    r.Out = ReadFile(out);
    r.Err = ReadFile(err);
    return r;
}

// As the C runtime and CommandLineToArgvW read it back: backslashes are literal except before a quote.
std::string ShellQuote(const std::string& text) {
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\');
    return q + "\"";
}

} // namespace testsupport
