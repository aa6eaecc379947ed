// SPDX-License-Identifier: GPL-3.0-or-later
// Program start: the command line (app/ProgramStart.h), the application, the main window (on the folder
// the command line names, if any), the report object, then the message loop until the main window closes.
// Objects end in the reverse order.
#include "app/ProgramStart.h"
#include "core/base/FileName.h"
#include "gui/browser/DeviceSelect.h"
#include "gui/output/DeviceRpt.h"
#include "gui/platform/WindowPlacement.h"

#include <QApplication>

#include <iostream>
#include <memory>

int main(int argc, char* argv[]) {
    if (const std::optional<std::string> info = InfoRequest(argc, argv)) {
        chip::BinaryStandardStreams(); // the same bytes on every system
        std::cout << *info;
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel Device Programmer"));
    // Ties the window to the installed desktop entry (its menu item and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvel.DeviceList"));
    const StartFolder start = ReadStartFolder(QApplication::arguments());
    if (start.ExitCode) return *start.ExitCode;

    TformDeviceSelect formDeviceSelect;
    if (!start.Folder.isEmpty()) formDeviceSelect.SetProgramFolder(start.Folder);
    const auto report = std::make_unique<TQRListForm>(formDeviceSelect);
    QRListForm = report.get();
    formDeviceSelect.PreviewHandler = [&formDeviceSelect] { QRListForm->Preview(&formDeviceSelect); };

    // Showing the window runs its first show: the splash loads the catalogue before the window appears.
    platform::ShowMaximized(formDeviceSelect);
    const int result = app.exec();
    QRListForm = nullptr;
    return result;
}
