// SPDX-License-Identifier: GPL-3.0-or-later
// What the program asks of a help engine: show a topic by its context number, or open the keyword
// search. The window calls CurrentHelpEngine(); tests put a recorder in its place with SetHelpEngine.
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace platform {

class HelpEngine {
public:
    virtual ~HelpEngine() = default;
    // Shows the topic that helpFile maps to context (the HELP_CONTEXT request).
    virtual void ShowContext(const QString& helpFile, uint32_t context, QWidget* owner) = 0;
    // Opens the keyword index with no keyword chosen (the HELP_PARTIALKEY request with no key).
    virtual void ShowKeywordSearch(const QString& helpFile, QWidget* owner) = 0;
};

// The engine in use; never null. Until SetHelpEngine is called it is the program's own WinHelp viewer.
HelpEngine& CurrentHelpEngine();
// Replaces the engine (not owned); nullptr restores the default.
void SetHelpEngine(HelpEngine* engine);

} // namespace platform
