// SPDX-License-Identifier: GPL-3.0-or-later
// Each subcommand adds itself to the command line; main calls these in turn.
#pragma once

#include <CLI/CLI.hpp>

namespace chipbin {

// A subcommand's action, run after parsing; returns the exit code.
using Action = std::function<int()>;

void RegisterInfo(CLI::App& app, Action& action);
void RegisterDump(CLI::App& app, Action& action);
void RegisterList(CLI::App& app, Action& action);
void RegisterDiff(CLI::App& app, Action& action);
void RegisterHelp(CLI::App& app, Action& action);

} // namespace chipbin
