// Modal message boxes with fixed English titles, as the program's windows show them: "Error" with one
// OK button, "Confirm" with a question icon, OK (the default) and Cancel (Escape), "Information".
// A test sets a hook that answers instead of a dialog and can record what was asked.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

enum class MsgType { Error, Confirmation, Information };
enum class Buttons { Ok, OkCancel };

// What MessageDlg returns: the button chosen (Escape on an OK/Cancel box is Cancel).
constexpr int MrOk = 1;
constexpr int MrCancel = 2;

// Shows the box modally over parent (may be null) and returns MrOk or MrCancel; with a hook set, returns
// what the hook answers and shows nothing.
int MessageDlg(const QString& text, MsgType type, Buttons buttons, QWidget* parent = nullptr);

using MessageBoxHook = std::function<int(const QString& text, MsgType type, Buttons buttons)>;
// Replaces the dialogs by hook; an empty hook restores them.
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace platform
