// Program start: the application, the main window, the report object, then the message loop until the
// main window closes. Objects end in the reverse order.
#include "gui/browser/DeviceSelect.h"
#include "gui/output/DeviceRpt.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel Device Programmer"));
    // Ties the window to the installed desktop entry (its menu item and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvel.DeviceList"));

    TformDeviceSelect formDeviceSelect;
    const auto report = std::make_unique<TQRListForm>(formDeviceSelect);
    QRListForm = report.get();
    formDeviceSelect.PreviewHandler = [&formDeviceSelect] { QRListForm->Preview(&formDeviceSelect); };

    // Showing the window runs its first show: the splash loads the catalogue before the window appears.
    const QSize restored = formDeviceSelect.size();
    formDeviceSelect.showMaximized();
    // Without a window manager (a bare X server) nobody maximises the window: fill the screen ourselves.
    QTimer::singleShot(500, &formDeviceSelect, [&formDeviceSelect, restored] {
        QScreen* screen = formDeviceSelect.screen();
        if (screen && formDeviceSelect.size() == restored)
            formDeviceSelect.setGeometry(screen->availableGeometry());
        // ... nor gives it the keyboard.
        formDeviceSelect.activateWindow();
    });
    const int result = app.exec();
    QRListForm = nullptr;
    return result;
}
