// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramStart.h"

#include "gui/platform/MessageBox.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <iostream>

// Returned as one raw string so the usage text keeps its layout and needs no escapes.
std::string HelpText() {
    return R"(Usage: devicelist [FOLDER]

Device List shows the device catalogue of a Quorvel universal device programmer: which devices it
supports, and with which adapter, daughter/socket board, package and converter.

  FOLDER     a programmer folder to read instead of the program's own: its catalogue bin/CHIP.BIN and
             its device help Device.hlp (each name in any letter case), for example the folder of an
             existing programmer installation or a copy of the programmer software's folder
  --help     print this text and exit
  --version  print the version and exit

Without FOLDER the program reads bin/CHIP.BIN and Device.hlp beside its own program file (installed:
/usr/lib/devicelist). Qt's own options (-platform, -style, ...) are taken as well.

Exit status: 0 after the window is closed; 2 for a FOLDER that does not exist or a wrong command line.

Examples:
  devicelist                                       the catalogue installed with the program
  devicelist "/media/win/Program Files/Quorvel"    the programmer software's own folder
  devicelist ~/QuorvelProg                         a copy of it (Bin/CHIP.BIN, Device.hlp)
)";
}

std::string VersionText() {
    return std::string("devicelist ") + CHIP_VERSION_STRING + "\n";
}

// Scans the raw argv, so Qt's own options are still present but match neither test. The first of
// --help/-h or --version/-v wins. Nothing after "--" counts: "devicelist -- --help" gives nullopt.
std::optional<std::string> InfoRequest(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return HelpText();
        if (arg == "--version" || arg == "-v") return VersionText();
    }
    return std::nullopt;
}

StartFolder ReadStartFolder(const QStringList& arguments) {
    StartFolder start;
    QStringList folders;
    // Cleared by "--": every later argument, even one starting with "-", is taken as a folder
    // name.
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (options && arg == QLatin1String("--")) {
            options = false;
        } else if (options && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            std::cerr << "devicelist: unknown option " << arg.toStdString() << "\n"
                      << "Usage: devicelist [FOLDER]; devicelist --help for more\n";
            // Stops at the first unknown option, so later arguments are never checked.
            start.ExitCode = StartFailed;
            return start;
        } else {
            folders << arg;
        }
    }
    // Tested only after the whole scan, so the message can give the full count, e.g. "not 3".
    if (folders.size() > 1) {
        std::cerr << "devicelist: one programmer folder only, not " << folders.size() << "\n"
                  << "Usage: devicelist [FOLDER]; devicelist --help for more\n";
        start.ExitCode = StartFailed;
        return start;
    }
    // No folder: Folder stays empty and ExitCode unset, so the caller reads the program's own
    // folder.
    if (folders.isEmpty()) return start;

    const QFileInfo info(folders[0]);
    // isDir is false both for a missing path and for a file, so exists() picks which reason the
    // box shows.
    if (!info.isDir()) {
        const QString reason =
            info.exists() ? QStringLiteral("it is not a folder") : QStringLiteral("it does not exist");
        platform::MessageDlg(QStringLiteral("Cannot open the programmer folder %1: %2")
                                 .arg(QDir::toNativeSeparators(folders[0]), reason),
                             platform::MsgType::Error, platform::Buttons::Ok);
        start.ExitCode = StartFailed;
        return start;
    }
    // Made absolute and cleaned: "a/../b" given in /home/u becomes "/home/u/b".
    start.Folder = QDir::cleanPath(info.absoluteFilePath());
    return start;
}
