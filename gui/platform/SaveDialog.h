// SPDX-License-Identifier: GPL-3.0-or-later
// The save-file dialog, and the hook through which tests answer it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct SaveDialogOptions {
    QString Title;
    QString DefaultSuffix;   // appended to a name typed without one, e.g. "txt"
    QString InitialName;     // e.g. "List"
    QStringList NameFilters; // e.g. {"Text File (*.txt)", "*.* (*)"}
    bool OverwritePrompt = true;
    bool FolderMustExist = true;
};

// Runs the dialog; the chosen path, or nullopt when cancelled.
std::optional<QString> RunSaveDialog(const SaveDialogOptions& options, QWidget* parent = nullptr);

// While set, RunSaveDialog shows nothing and returns what the hook answers.
using SaveDialogHook = std::function<std::optional<QString>(const SaveDialogOptions& options)>;
void SetSaveDialogHook(SaveDialogHook hook);

} // namespace platform
