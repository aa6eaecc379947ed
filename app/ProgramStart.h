// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, "devicelist [FOLDER]": a programmer folder to read instead of the program's
// own; --help and --version print and end.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// Exit status for a wrong command line or a folder that cannot be used, before any window.
constexpr int StartFailed = 2;

// The text of "devicelist --help" and "devicelist --version".
std::string HelpText();
std::string VersionText();

// The text to print for --help or --version (-h, -v) anywhere before "--"; none otherwise. Needs no
// application object, so that both work without a display.
std::optional<std::string> InfoRequest(int argc, char** argv);

struct StartFolder {
    QString Folder;              // absolute; empty: the program's own folder
    std::optional<int> ExitCode; // set: end with this status before any window
};

// The program folder the arguments name (QCoreApplication::arguments(), from which Qt has taken its own
// options): none, or one FOLDER ("--" ends the options, for a folder whose name starts with "-"). An
// unknown option or a second folder is said on standard error, a folder that does not exist or is no
// folder in an error box; both end the program with StartFailed.
StartFolder ReadStartFolder(const QStringList& arguments);
