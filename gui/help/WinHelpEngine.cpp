// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/help/WinHelpEngine.h"

#include "gui/help/HelpViewer.h"
#include "gui/platform/FileName.h"
#include "gui/platform/MessageBox.h"

#include "core/base/FileLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
// When set, CurrentHelpEngine returns this engine instead of the built-in one; setting it back to
// null restores the default.
HelpEngine* replacement = nullptr;
} // namespace

HelpEngine& CurrentHelpEngine() {
    // A function-local static, built on the first call and shared by every later request, so its
    // cached file and its one viewer persist between calls.
    static WinHelpEngine engine;
    return replacement ? *replacement : engine;
}

void SetHelpEngine(HelpEngine* engine) {
    // Only the pointer is kept and nothing here deletes it, so the engine passed in has to outlive
    // its time as the current engine.
    replacement = engine;
}

namespace {
// The file itself, or on a case-sensitive file system the one entry of its folder that differs only in case.
QString Resolve(const QString& path) {
    const QFileInfo given(path);
    // The folder is passed with a trailing '/' and the bare name separately, so the lookup
    // searches just that folder for the name.
    const std::string folder = platform::ToCoreName(given.path() + QLatin1Char('/'));
    const std::string found = chip::FindFileInFolder(folder, platform::ToCoreName(given.fileName()));
    return platform::FromCoreName(found);
}

void Present(HelpViewer* viewer, const QWidget* owner) {
    // The window is placed over the program's window when it first opens; later, open or closed in between,
    // it stays where the user has it.
    if (!viewer->Placed()) viewer->PlaceOver(owner);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}
} // namespace

std::shared_ptr<const chip::winhelp::WinHelpFile> WinHelpEngine::Load(const QString& given, QWidget* owner) {
    // Messages name the file as the caller gave it, in native separators, not the resolved path.
    const QString shown = QDir::toNativeSeparators(given);
    const QString path = Resolve(given);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        MessageDlg(QStringLiteral("Cannot find the help file %1.").arg(shown), MsgType::Error, Buttons::Ok,
                   owner);
        return nullptr;
    }
    // Cache hit: same resolved path, same modification time and same size return the parsed file
    // already held; a change in either time or size rereads it.
    if (file_ && path == path_ && info.lastModified() == modified_ && info.size() == size_) return file_;
    std::string error;
    std::shared_ptr<const chip::winhelp::WinHelpFile> file =
        chip::winhelp::WinHelpFile::Open(platform::ToCoreName(path), error);
    if (!file) {
        MessageDlg(
            QStringLiteral("Cannot read the help file %1: %2.").arg(shown, QString::fromStdString(error)),
            MsgType::Error, Buttons::Ok, owner);
        return nullptr;
    }
    // The cache changes only after a successful open, so a failed read leaves the previously
    // loaded file in place.
    file_ = std::move(file);
    path_ = path;
    modified_ = info.lastModified();
    size_ = info.size();
    return file_;
}

HelpViewer* WinHelpEngine::OpenViewer(const std::shared_ptr<const chip::winhelp::WinHelpFile>& file,
                                      const QString& path, QWidget* owner) {
    // viewer_ is a QPointer and turns null once the window is deleted, so the next request builds
    // a fresh window.
    if (!viewer_) {
        // A child window of its first owner: it closes with it and never keeps the program running.
        viewer_ = new HelpViewer(owner);
        if (!owner && QCoreApplication::instance()) {
            HelpViewer* viewer = viewer_;
            // The viewer is also the connection's context object, so if it is deleted earlier the
            // connection goes with it.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, viewer,
                             [viewer] { delete viewer; });
        }
    }
    viewer_->SetFile(file, QDir::toNativeSeparators(path));
    return viewer_;
}

void WinHelpEngine::ShowContext(const QString& helpFile, uint32_t context, QWidget* owner) {
    const auto file = Load(helpFile, owner);
    if (!file) return;
    // A negative result means the file maps no topic to this context number, and nothing is
    // opened.
    const int topic = file->TopicForNumber(context);
    if (topic < 0) {
        MessageDlg(QStringLiteral("The help file %1 has no topic for context number %2.")
                       .arg(QDir::toNativeSeparators(helpFile))
                       .arg(context),
                   MsgType::Error, Buttons::Ok, owner);
        return;
    }
    // The viewer gets the name as the caller gave it, not the resolved path, and keeps it for Path
    // and for finding files beside it.
    HelpViewer* viewer = OpenViewer(file, helpFile, owner);
    viewer->ShowTopic(topic);
    Present(viewer, owner);
}

void WinHelpEngine::ShowKeywordSearch(const QString& helpFile, QWidget* owner) {
    const auto file = Load(helpFile, owner);
    if (!file) return;
    HelpViewer* viewer = OpenViewer(file, helpFile, owner);
    viewer->ShowKeywords();
    Present(viewer, owner);
}

} // namespace platform
