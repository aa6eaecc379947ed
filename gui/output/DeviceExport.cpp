#include "gui/output/DeviceExport.h"

#include "core/output/ExportText.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/SaveDialog.h"

#include <QFile>

bool ExportDeviceList(QWidget* parent, size_t rowCount, const std::function<chip::DeviceRow(size_t)>& row,
                      const std::string& catalogueFile) {
    platform::SaveDialogOptions options;
    options.Title = QStringLiteral("Save Device List as...");
    options.DefaultSuffix = QStringLiteral("txt");
    options.InitialName = QStringLiteral("List");
    options.NameFilters = {QStringLiteral("Text File (*.txt)"), QStringLiteral("*.* (*)")};
    options.OverwritePrompt = true;
    options.FolderMustExist = true;
    const std::optional<QString> path = platform::RunSaveDialog(options, parent);
    if (!path) return false;

    const chip::WriteResult result = chip::WriteExportFile(QFile::encodeName(*path).toStdString(), rowCount,
                                                           row, {chip::CatalogueBeingRead(catalogueFile)});
    if (!result.Ok) {
        platform::MessageDlg(
            QStringLiteral("The device list was not saved.\n%1").arg(QString::fromLocal8Bit(result.Error)),
            platform::MsgType::Error, platform::Buttons::Ok, parent);
    }
    return result.Ok;
}
