// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/output/DeviceExport.h"

#include "core/output/ExportText.h"
#include "gui/platform/FileName.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/SaveDialog.h"

namespace {
// The dialog, then write(path) and the error box when it fails.
bool Export(QWidget* parent, const std::function<chip::WriteResult(const std::string& path)>& write) {
    platform::SaveDialogOptions options;
    options.Title = QStringLiteral("Save Device List as...");
    options.DefaultSuffix = QStringLiteral("txt");
    options.InitialName = QStringLiteral("List");
    options.NameFilters = {QStringLiteral("Text File (*.txt)"), QStringLiteral("*.* (*)")};
    options.OverwritePrompt = true;
    options.FolderMustExist = true;
    const std::optional<QString> path = platform::RunSaveDialog(options, parent);
    if (!path) return false;

    const chip::WriteResult result = write(platform::ToCoreName(*path));
    // The box adds the writer's reason, converted back from the core's file-name encoding.
    if (!result.Ok) {
        platform::MessageDlg(
            QStringLiteral("The device list was not saved.\n%1").arg(platform::FromCoreName(result.Error)),
            platform::MsgType::Error, platform::Buttons::Ok, parent);
    }
    // False both for a cancelled dialog and for a failed write.
    return result.Ok;
}
} // namespace

bool ExportDeviceList(QWidget* parent, size_t rowCount, const std::function<chip::DeviceRow(size_t)>& row,
                      const std::string& catalogueFile) {
    // The lambda captures by reference; Export calls it before returning, while rowCount, row and
    // catalogueFile are still alive.
    return Export(parent, [&](const std::string& path) {
        // The catalogue the rows come from goes to the writer in its options alongside the chosen
        // path.
        return chip::WriteExportFile(path, rowCount, row, {chip::CatalogueBeingRead(catalogueFile)});
    });
}

bool ExportDeviceList(QWidget* parent, const chip::Catalogue& cat, const chip::DeviceRefList& rows) {
    return Export(parent, [&](const std::string& path) {
        // Here the catalogue file is the one cat was read from, its SourceFile.
        return chip::WriteExportFile(path, cat, rows, {chip::CatalogueBeingRead(cat.SourceFile)});
    });
}
