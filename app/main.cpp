// Program start: the application, the main window, then the message loop until the main window closes.
#include "browser/DeviceSelect.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel Device Programmer"));

    TformDeviceSelect formDeviceSelect;
    // The report object QRListForm joins here and serves formDeviceSelect.PreviewHandler.

    // Showing the window runs its first show: the splash loads the catalogue before the window appears.
    formDeviceSelect.showMaximized();
    return app.exec();
}
