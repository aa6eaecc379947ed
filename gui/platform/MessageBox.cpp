// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {
// A function-local static exists from its first use, whatever order the program's statics are
// initialized in.
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

int MessageDlg(const QString& text, MsgType type, Buttons buttons, QWidget* parent) {
    // While a hook is set, no box is built; the hook's answer goes back to the caller unchanged.
    if (Hook()) return Hook()(text, type, buttons);
    QMessageBox box(parent);
    box.setText(text);
    switch (type) {
    case MsgType::Error:
        box.setWindowTitle(QStringLiteral("Error"));
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgType::Confirmation:
        box.setWindowTitle(QStringLiteral("Confirm"));
        box.setIcon(QMessageBox::Question);
        break;
    case MsgType::Information:
        box.setWindowTitle(QStringLiteral("Information"));
        box.setIcon(QMessageBox::Information);
        break;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = nullptr;
    if (buttons == Buttons::OkCancel) {
        cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Escape and closing the box click the escape button, so they answer Cancel here; with
        // only OK, they count as OK.
        box.setEscapeButton(cancel);
    } else {
        box.setEscapeButton(ok);
    }
    box.setDefaultButton(ok);
    box.exec();
    // Any way of closing the box other than OK returns mrCancel, which is possible only when a
    // Cancel button exists.
    return box.clickedButton() == ok ? mrOk : mrCancel;
}

} // namespace platform
