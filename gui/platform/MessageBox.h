// SPDX-License-Identifier: GPL-3.0-or-later
// Modal message boxes with fixed texts, and the hook through which tests answer them.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

enum class MsgType { Error, Confirmation, Information };
enum class Buttons { Ok, OkCancel };
// Modal results, as the rest of the program reads them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Shows text in a modal box: Error is titled "Error", Confirmation "Confirm" with a question icon,
// Information "Information". With OkCancel, OK is the default and Escape or closing answers Cancel.
// Returns mrOk or mrCancel.
int MessageDlg(const QString& text, MsgType type, Buttons buttons, QWidget* parent = nullptr);

// While set, MessageDlg shows nothing and returns what the hook answers.
using MessageBoxHook = std::function<int(const QString& text, MsgType type, Buttons buttons)>;
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace platform
