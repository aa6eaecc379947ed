// Program start: the application, the main window, then the message loop until the main window closes.
#include "browser/DeviceSelect.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel Device Programmer"));

    TformDeviceSelect formDeviceSelect;
    // The report object QRListForm joins here and serves formDeviceSelect.PreviewHandler.

    // Showing the window runs its first show: the splash loads the catalogue before the window appears.
    const QSize restored = formDeviceSelect.size();
    formDeviceSelect.showMaximized();
    // Without a window manager (a bare X server) nobody maximises the window: fill the screen ourselves.
    QTimer::singleShot(500, &formDeviceSelect, [&formDeviceSelect, restored] {
        QScreen* screen = formDeviceSelect.screen();
        if (screen && formDeviceSelect.size() == restored)
            formDeviceSelect.setGeometry(screen->availableGeometry());
    });
    return app.exec();
}
