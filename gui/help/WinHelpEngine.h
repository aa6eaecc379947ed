// SPDX-License-Identifier: GPL-3.0-or-later
// The default help engine: reads WinHelp files with the core reader and shows them in one HelpViewer.
#pragma once

#include "core/winhelp/WinHelpFile.h"
#include "gui/help/HelpEngine.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>

namespace platform {

class HelpViewer;

class WinHelpEngine : public HelpEngine {
public:
    void ShowContext(const QString& helpFile, uint32_t context, QWidget* owner) override;
    void ShowKeywordSearch(const QString& helpFile, QWidget* owner) override;

    // The window, once a request has opened it (null before, or after it was closed and deleted).
    HelpViewer* Viewer() const { return viewer_; }

private:
    // The parsed file at path (or its case-insensitive match), reread when it changed; null after an
    // error box.
    std::shared_ptr<const chip::winhelp::WinHelpFile> Load(const QString& path, QWidget* owner);
    HelpViewer* OpenViewer(const std::shared_ptr<const chip::winhelp::WinHelpFile>& file, const QString& path,
                           QWidget* owner);

    QString path_;
    QDateTime modified_;
    qint64 size_ = -1;
    std::shared_ptr<const chip::winhelp::WinHelpFile> file_;
    QPointer<HelpViewer> viewer_;
};

} // namespace platform
