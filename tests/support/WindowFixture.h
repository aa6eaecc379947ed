// SPDX-License-Identifier: GPL-3.0-or-later
// The main window started on a catalogue written into a temporary program folder, with message boxes
// recorded and answered, for the window tests (header only: each window test is its own program).
#pragma once

#include "core/catalogue/ChipWriter.h"
#include "gui/browser/DeviceListModel.h"
#include "gui/browser/DeviceSelect.h"
#include "gui/platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <optional>
#include <vector>

namespace guitest {

// The selected positions of the Adapter, DB and PackageSelect boxes (-1: none).
struct Positions {
    int Adapter, DB, Package;
    bool operator==(const Positions&) const = default;
};

inline Positions BoxPositions(TformDeviceSelect& w) {
    return {w.Adapter->currentIndex(), w.DB->currentIndex(), w.PackageSelect->currentIndex()};
}

struct Box {
    QString Text;
    platform::MsgType Type;
    platform::Buttons Buttons;
};

// Records every message box and answers it with Answer.
class BoxRecorder {
public:
    BoxRecorder() {
        platform::SetMessageBoxHook(
            [this](const QString& text, platform::MsgType type, platform::Buttons buttons) {
                Boxes.push_back({text, type, buttons});
                return Answer;
            });
    }
    ~BoxRecorder() { platform::SetMessageBoxHook(nullptr); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    QStringList Texts() const {
        QStringList texts;
        for (const Box& b : Boxes)
            texts << b.Text;
        return texts;
    }

    std::vector<Box> Boxes;
    int Answer = platform::mrOk;
};

class WindowFixture {
public:
    // Writes the catalogue as bin/CHIP.BIN of a fresh program folder; without one the file is missing.
    explicit WindowFixture(const std::optional<chip::ChipWriter>& catalogue) {
        QDir(dir_.path()).mkpath(QStringLiteral("bin"));
        if (catalogue) catalogue->WriteFile((dir_.path() + QStringLiteral("/bin/CHIP.BIN")).toStdString());
        Window = std::make_unique<TformDeviceSelect>();
        Window->SetProgramFolder(dir_.path());
        Window->resize(1000, 600);
    }

    // Shows the window (the splash loads the catalogue meanwhile) and lets the first paint build the lists.
    void Show() {
        Window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!Window->FirstPaint, 5000);
    }

    TformDeviceSelect& W() { return *Window; }
    DeviceListModel& Model() { return *Window->DeviceListItems(); }
    QString ProgramFolder() const { return dir_.path() + QLatin1Char('/'); }

    int RowCount() { return Model().rowCount(); }
    QString Cell(int row, int column) { return Model().index(row, column).data().toString(); }
    QStringList Column(int column) {
        QStringList texts;
        for (int r = 0; r < RowCount(); ++r)
            texts << Cell(r, column);
        return texts;
    }
    QStringList MfrEntries() {
        QStringList texts;
        QAbstractItemModel* m = Window->MfrList->model();
        for (int r = 0; r < m->rowCount(); ++r)
            texts << m->index(r, 0).data().toString();
        return texts;
    }

    // A choice of the user in a filter box: the box's activated signal, as a click in its list gives.
    void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Selects a row as a click does.
    void Select(int row) {
        Window->DeviceList->selectionModel()->select(
            Model().index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    BoxRecorder Boxes;
    std::unique_ptr<TformDeviceSelect> Window;

private:
    QTemporaryDir dir_;
};

// A small catalogue with every kind of table entry the window shows.
//   Atmel Corp:  AT28C256 (adapter 1 ADP-One, board SB-11, DIP8+SOIC8, EPROM, level byte 0, help 100)
//                AT29C010 (adapter 2 ADP-Two, board SB-22, PLCC32, Flash, level byte 9, help 0)
//   Microchip:   PIC16F84 (adapter 2, board SB-21, SOIC8, converter CNV-5, Flash, level byte 8, help 200)
//                24LC256  (adapter 1, board 0 "none", no package, EPROM, level byte 1, help 300)
//   STI TI Semi: TI1234   (adapter 9 not in the table, board 3 of adapter 9 SB-93, DIP8, EPROM, help 400)
inline chip::ChipWriter SmallCatalogue() {
    chip::ChipWriter w;
    w.Version("DEMO 2.5");
    w.Adapter(1, "ADP-One").Adapter(2, "ADP-Two");
    w.Board(1, 1, "SB-11").Board(2, 1, "SB-21").Board(2, 2, "SB-22").Board(9, 3, "SB-93");
    w.Package(10, "DIP8").Package(20, "SOIC8").Package(30, "PLCC32");
    w.Converter(5, "CNV-5");
    w.Type("EPROM").Type("Flash");
    w.Mfr("Atmel Corp");
    w.Device({.Part = "AT28C256",
              .AdapterId = 1,
              .BoardId = 1,
              .Packages = {10, 20},
              .TypeIndex = 0,
              .Level = 0,
              .HelpContext = 100});
    w.Device(
        {.Part = "AT29C010", .AdapterId = 2, .BoardId = 2, .Packages = {30}, .TypeIndex = 1, .Level = 9});
    w.Mfr("Microchip");
    w.Device({.Part = "PIC16F84",
              .AdapterId = 2,
              .BoardId = 1,
              .Packages = {20},
              .Converters = {5},
              .TypeIndex = 1,
              .Level = 8,
              .HelpContext = 200});
    w.Device(
        {.Part = "24LC256", .AdapterId = 1, .BoardId = 0, .TypeIndex = 0, .Level = 1, .HelpContext = 300});
    w.Mfr("STI TI Semi");
    w.Device({.Part = "TI1234",
              .AdapterId = 9,
              .BoardId = 3,
              .Packages = {10},
              .TypeIndex = 0,
              .HelpContext = 400});
    return w;
}

} // namespace guitest

Q_DECLARE_METATYPE(chip::ChipWriter)
Q_DECLARE_METATYPE(guitest::Positions)
