// chipbin: the device catalogue on the command line, through the same core as the program.
#include "Commands.h"
#include "Common.h"

#include <iostream>

int main(int argc, char** argv) {
    CLI::App app{"chipbin - read a device programmer catalogue (CHIP.BIN) from the command line"};
    app.set_version_flag("--version", std::string("chipbin ") + CHIP_VERSION_STRING);
    app.require_subcommand(1);
    chipbin::Action action;
    chipbin::RegisterInfo(app, action);
    chipbin::RegisterDump(app, action);
    chipbin::RegisterList(app, action);
    chipbin::RegisterHelp(app, action);
    try {
        app.parse(argc, argv);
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
