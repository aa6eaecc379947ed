// SPDX-License-Identifier: GPL-3.0-or-later
// The splash window shown while the catalogue loads: it starts the loader on its first showing, moves
// its progress bar as the loader reports, runs the load check when the loader ends and closes with the
// check's result. It refuses to close before then, so the main window never reads a catalogue that is
// still being written.
#pragma once

#include "core/catalogue/ChipBinThr.h"

#include <QDialog>
#include <QPixmap>

#include <string>

class QFrame;
class QLabel;

namespace platform {
class ProgressBar;
class TThread;
} // namespace platform

class TformSplash : public QDialog {
    Q_OBJECT
public:
    // Loads dataFolder + "CHIP.BIN" into catalogue when shown.
    TformSplash(chip::Catalogue& catalogue, std::string dataFolder, QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* Image1;
    platform::ProgressBar* ProgressBar1;

    bool LoadPending = false;
    platform::TThread* Loader = nullptr; // not owned: the thread releases itself after the load check

    void FormCreate();
    void FormShow();
    void LoadChipBinTerminate();

    // The splash picture, 447 x 218: board traces behind a programmer, the title, and at the bottom the line
    // "Loading the device list..." in the picture's font of loadingPixels pixels. The traces stay clear of
    // that line's area (LoadingTextArea), whatever the font's size.
    static constexpr int LoadingPixels = 15;
    static QPixmap Picture(int loadingPixels = LoadingPixels);
    // Where the picture's loading line stands, set in its font of loadingPixels pixels.
    static QRect LoadingTextArea(int loadingPixels = LoadingPixels);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    chip::Catalogue& catalogue_;
    std::string dataFolder_;
    bool resultSet_ = false;
};
