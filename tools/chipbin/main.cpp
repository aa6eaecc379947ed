// SPDX-License-Identifier: GPL-3.0-or-later
// chipbin: the device catalogue on the command line, through the same core as the program.
#include "Commands.h"
#include "Common.h"
#include "core/base/FileName.h"

#include <iostream>

namespace {
// The closing part of "chipbin --help", and of the man page made from it. Headings end in a colon at the
// line start; the man page turns them into its sections.
constexpr const char* MainFooter = R"(
Exit status:
  0  success; for info: the file parsed to its end and every count of the load check holds; for diff:
     the two catalogues list the same devices alike
  1  info: the load check failed or a record runs past the end of the file; diff: the catalogues differ
  2  a usage error, a file that cannot be read (or written, for --output), or no such help topic

Files:
  CHIP.BIN    the catalogue; the desktop program reads the one in bin/ beside its program file
              (installed: /usr/lib/devicelist/bin/CHIP.BIN, a link to /usr/share/devicelist/bin/CHIP.BIN),
              or in the folder "devicelist FOLDER" names
  Device.hlp  the device help file beside the program file
              (installed: /usr/lib/devicelist/Device.hlp, a link to /usr/share/devicelist/Device.hlp),
              or in FOLDER

Examples:
  chipbin info /usr/share/devicelist/bin/CHIP.BIN
  chipbin dump CHIP.BIN | less
  chipbin list CHIP.BIN --search "24C 08" --sort part --output List.txt
  chipbin list CHIP.BIN --adapter 0 --format csv
  chipbin list CHIP.BIN --status
  chipbin list CHIP.BIN --search AT28C256-15PU --closest
  chipbin diff old/CHIP.BIN new/CHIP.BIN
  chipbin help /usr/share/devicelist/Device.hlp --context 1001

Run "chipbin SUBCOMMAND --help" for the options of a subcommand.)";
} // namespace

int main(int argc, char** argv) {
    // Named here, so that the help shows "chipbin" and not the path it was started by.
    CLI::App app{"chipbin - read a device programmer catalogue (CHIP.BIN) from the command line", "chipbin"};
    // "/name" is a file name on every system, never an option (CLI11 reads it as one on Windows).
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", std::string("chipbin ") + CHIP_VERSION_STRING);
    app.require_subcommand(1);
    chipbin::Action action;
    chipbin::RegisterInfo(app, action);
    chipbin::RegisterDump(app, action);
    chipbin::RegisterList(app, action);
    chipbin::RegisterDiff(app, action);
    chipbin::RegisterHelp(app, action);
    // After the subcommands: a subcommand takes its parent's footer when it is created.
    app.footer(MainFooter);
    try {
        // On Windows: the names as typed (not in the ANSI code page), the output as on every system.
        chip::ProgramArguments args(argc, argv);
        chip::BinaryStandardStreams();
        app.parse(args.Count(), args.Values());
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? chipbin::ExitOk : chipbin::ExitError;
    }
    try {
        return action ? action() : chipbin::ExitError;
    } catch (const chipbin::UsageError& e) {
        std::cerr << "chipbin: " << e.Message << '\n';
        return chipbin::ExitError;
    } catch (const std::exception& e) {
        std::cerr << "chipbin: " << e.what() << '\n';
        return chipbin::ExitError;
    }
}
