#include "gui/platform/SaveDialog.h"

#include <QFileDialog>

namespace platform {

namespace {
SaveDialogHook& Hook() {
    static SaveDialogHook hook;
    return hook;
}
} // namespace

void SetSaveDialogHook(SaveDialogHook hook) {
    Hook() = std::move(hook);
}

std::optional<QString> RunSaveDialog(const SaveDialogOptions& options, QWidget* parent) {
    if (Hook()) return Hook()(options);
    QFileDialog dialog(parent, options.Title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(options.DefaultSuffix);
    dialog.setNameFilters(options.NameFilters);
    dialog.selectFile(options.InitialName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
    dialog.setSizeGripEnabled(true);
    // The dialog accepts only names in existing folders, as a save dialog does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace platform
