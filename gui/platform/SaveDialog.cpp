// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/SaveDialog.h"

#include "gui/platform/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {
SaveDialogHook& Hook() {
    static SaveDialogHook hook;
    return hook;
}

// Why path may not be taken under options; empty when it may.
QString Refusal(const SaveDialogOptions& options, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (options.FolderMustExist && !QFileInfo(folder).isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder));
    return {};
}

// The dialog that refuses a name the options rule out and stays open for another, as a save dialog does.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(const SaveDialogOptions& options, const QString& name, QWidget* parent)
        : QFileDialog(parent, options.Title), options_(options) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setDefaultSuffix(options.DefaultSuffix);
        setNameFilters(options.NameFilters);
        selectFile(name);
        setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);
        setSizeGripEnabled(true);
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            if (const QString refusal = Refusal(options_, files.first()); !refusal.isEmpty()) {
                MessageDlg(refusal, MsgType::Error, Buttons::Ok, this);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    const SaveDialogOptions& options_;
};
} // namespace

void SetSaveDialogHook(SaveDialogHook hook) {
    Hook() = std::move(hook);
}

std::optional<QString> RunSaveDialog(const SaveDialogOptions& options, QWidget* parent) {
    if (Hook()) return Hook()(options);
    QString name = options.InitialName;
    for (;;) {
        SaveFileDialog dialog(options, name, parent);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString chosen = dialog.selectedFiles().first();
        // A platform's own dialog does not ask us before it closes: the name is checked here as well, and
        // the dialog opens again at it.
        const QString refusal = Refusal(options, chosen);
        if (refusal.isEmpty()) return chosen;
        MessageDlg(refusal, MsgType::Error, Buttons::Ok, parent);
        name = chosen;
    }
}

} // namespace platform
