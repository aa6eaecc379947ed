/*
 * Sends each message request to an installed hook, which answers without any dialog, or else to a
 * modal QMessageBox whose title and icon follow the type. The hook lives in one function-local
 * static, so it answers every later call until an empty hook is stored.
 */
#include "platform/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
} // namespace

int MessageDlg(const QString& text, MsgType type, Buttons buttons, QWidget* parent) {
    if (Hook()) return Hook()(text, type, buttons);
    QMessageBox box(parent);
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
    box.setText(text);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = buttons == Buttons::OkCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(ok);
    // Escape presses Cancel when the box has one, and OK otherwise, so on an OK-only box Escape
    // still reports MrOk.
    box.setEscapeButton(cancel ? cancel : ok);
    box.exec();
    return box.clickedButton() == ok ? MrOk : MrCancel;
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

} // namespace platform
