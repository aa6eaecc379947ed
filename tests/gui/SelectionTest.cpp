// SPDX-License-Identifier: GPL-3.0-or-later
// The selection display, the popup captions, the assign commands, device help, and the two output
// commands of the main window.
#include "gui/help/HelpEngine.h"
#include "gui/platform/SaveDialog.h"
#include "support/System.h"
#include "support/WindowFixture.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <filesystem>
#include <system_error>

using guitest::Positions;
using guitest::SmallCatalogue;
using guitest::WindowFixture;

namespace {
// One request that reached the help engine. Owner is the widget handed to the engine, and
// deviceHelp expects it to be the main window.
struct HelpCall {
    QString File;
    uint32_t Context; // 0: the keyword search
    QWidget* Owner;
};

// Installs itself as the process-wide help engine for as long as it lives and records each request
// instead of showing help. In deviceHelp it is declared before the fixture, so the window is
// destroyed first while the recorder is still installed.
class HelpRecorder : public platform::HelpEngine {
public:
    HelpRecorder() { platform::SetHelpEngine(this); }
    // Resets the engine to null so a later test never reaches a recorder that has gone out of
    // scope.
    ~HelpRecorder() override { platform::SetHelpEngine(nullptr); }
    void ShowContext(const QString& file, uint32_t context, QWidget* owner) override {
        Calls.push_back({file, context, owner});
    }
    // A keyword search is stored with context 0, so the tests tell it apart from a topic request
    // only by that zero.
    void ShowKeywordSearch(const QString& file, QWidget* owner) override {
        Calls.push_back({file, 0, owner});
    }
    std::vector<HelpCall> Calls;
};

// Gives the six assign actions in a fixed order that differs from their order in the popup. The
// tests that loop over this list only need the set.
QList<QAction*> AssignItems(TformDeviceSelect& w) {
    return {w.fillVender, w.fillPartNumber, w.fillAdapter, w.fillPackage, w.fillDB, w.fillAll};
}
} // namespace

class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    // Traces the "Selected:" display through three cases. Row 0 has help context 100, so both help
    // controls are enabled. Row 1 has context 0, so both are disabled. Clearing the selection
    // after row 2 shows "(none)", sets LastSelectedIndex to -1 and disables the assign items.
    void selectionDisplay() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        // Before the first selection the assign items are still enabled as the form built them;
        // only a cleared selection disables them.
        for (QAction* a : AssignItems(f.W()))
            QVERIFY(a->isEnabled()); // as the form made them
        f.Select(0);
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("Atmel Corp AT28C256"));
        QCOMPARE(f.W().bbDeviceHelpContext, 100);
        QVERIFY(f.W().bbDeviceHelp->isEnabled() && f.W().mDeviceHelp->isEnabled());
        QCOMPARE(f.W().LastSelectedIndex, 0);

        f.Select(1); // no help topic
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("Atmel Corp AT29C010"));
        QVERIFY(!f.W().bbDeviceHelp->isEnabled() && !f.W().mDeviceHelp->isEnabled());
        for (QAction* a : AssignItems(f.W()))
            QVERIFY(a->isEnabled());

        // Row 2 carries help context 200; that is the value the cleared display still holds at the
        // end.
        f.Select(2);
        f.W().DeviceList->selectionModel()->clearSelection();
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("(none)"));
        QCOMPARE(f.W().LastSelectedIndex, -1);
        QVERIFY(!f.W().SelectionShown);
        QVERIFY(!f.W().bbDeviceHelp->isEnabled() && !f.W().mDeviceHelp->isEnabled());
        for (QAction* a : AssignItems(f.W()))
            QVERIFY(!a->isEnabled());
        QCOMPARE(f.W().bbDeviceHelpContext, 200); // keeps its last value
    }

    // Uses one adapter and three devices. The first name fits. The second has a long manufacturer,
    // so the manufacturer is cut and " S-24C32-2.7" stays after the ellipsis. The third adds a
    // 90-character part, so even the part is cut and the text ends in the ellipsis.
    void longNamesStopBeforeTheAdapterCaption() {
        chip::ChipWriter cat;
        cat.Version("1").Adapter(1, "A").Type("T");
        const std::string longMfr = "Beacon Electronic Components International";
        const std::string longPart(90, 'P');
        cat.Mfr("Beacon").Device({.Part = "24AA46B", .AdapterId = 1});
        cat.Mfr(longMfr)
            .Device({.Part = "S-24C32-2.7", .AdapterId = 1})
            .Device({.Part = longPart, .AdapterId = 1});
        WindowFixture f(cat);
        f.Show();
        TformDeviceSelect& w = f.W();
        const QString hint = QStringLiteral("Click me; Jump to me.");
        const QString ellipsis(QChar(0x2026));
        struct Case {
            int Row;
            QString Whole;
            QString ShownEnd; // the shown text ends so
            bool Shortened;
        };
        const QString veryLong = QString::fromStdString(longMfr + " " + longPart);
        // Each case gives a row, the full name, the end the label must show, and whether the label
        // is shortened.
        for (const Case& c :
             {Case{0, "Beacon 24AA46B", "Beacon 24AA46B", false},
              Case{1, QString::fromStdString(longMfr) + " S-24C32-2.7", ellipsis + " S-24C32-2.7", true},
              Case{2, veryLong, ellipsis, true}}) {
            f.Select(c.Row);
            const QString shown = w.SelectedName->text();
            QVERIFY2(shown.endsWith(c.ShownEnd), qPrintable(shown));
            QCOMPARE(shown.contains(ellipsis), c.Shortened);
            // The accessible name and the tooltip always carry the whole name, even when the label
            // shows a shortened one. The tooltip is the hint, a newline, then the name.
            QCOMPARE(w.SelectedName->accessibleName(), c.Whole);
            QCOMPARE(w.SelectedName->toolTip(), hint + QLatin1Char('\n') + c.Whole);
            // The label and its text end before the "Adapter:" caption, which keeps its place.
            QVERIFY(w.SelectedName->geometry().right() < w.Label3->x());
            // Measures the shown text with the label's own font. This catches text that would be
            // drawn past the label's edge even when the label's geometry ends in time.
            QVERIFY(w.SelectedName->x() + w.SelectedName->fontMetrics().horizontalAdvance(shown) <
                    w.Label3->x());
            QVERIFY(w.Label3->isVisible() && w.Label3->text() == QStringLiteral("&Adapter:"));
        }
        w.DeviceList->selectionModel()->clearSelection();
        QCOMPARE(w.SelectedName->text(), QStringLiteral("(none)"));
        QCOMPARE(w.SelectedName->accessibleName(), QStringLiteral("(none)"));
        // With nothing selected the tooltip drops the name line and keeps only the hint.
        QCOMPARE(w.SelectedName->toolTip(), hint);
    }

    // Checks the popup's item order, then its captions. The captions keep their built-in text
    // until the popup opens on a selected row, and after a sort they still describe the selected
    // device.
    void popupCaptions() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        TformDeviceSelect& w = f.W();
        QCOMPARE(w.Popup->actions(),
                 QList<QAction*>({w.fillVender, w.fillPartNumber, w.fillPackage, w.fillDB, w.fillAdapter,
                                  w.fillAll, w.N1, w.mOutputTxt, w.mDeviceHelp}));
        const QStringList atCreation{
            "Assign mft  to Device Name Search", "Assign Part Number to Device Name Search",
            "Assign Package to Package Name Search", "Assign hh to &Daughter/Socket Board filter",
            "Assign xxx to &Adapter filter"};
        auto captions = [&w] {
            return QStringList{w.fillVender->text(), w.fillPartNumber->text(), w.fillPackage->text(),
                               w.fillDB->text(), w.fillAdapter->text()};
        };
        auto openPopup = [&w] {
            // Emits the signal directly rather than right-clicking; a right click would also
            // select the row under the point.
            emit w.DeviceList->customContextMenuRequested(QPoint(5, 5));
            QVERIFY(w.Popup->isVisible());
            w.Popup->close();
        };
        openPopup(); // no row selected: the captions stay
        QCOMPARE(captions(), atCreation);
        f.Select(0);
        openPopup();
        QCOMPARE(captions(), QStringList({"Assign \"Atmel Corp\" to Device Name Search",
                                          "Assign \"AT28C256\" to Device Name Search",
                                          "Assign \"DIP8\" to &Package filter",
                                          "Assign \"SB-11\" to &Daughter/Socket Board filter",
                                          "Assign \"ADP-One\" to &Adapter filter"}));
        QCOMPARE(w.fillAll->text(), QStringLiteral("&Fill all filters"));
        // In file order row 3 is 24LC256. It has no package, so the package caption quotes an
        // empty name, and its board id 0 is shown as "none".
        f.Select(3); // no package, board 0
        openPopup();
        QCOMPARE(w.fillPackage->text(), QStringLiteral("Assign \"\" to &Package filter"));
        QCOMPARE(w.fillDB->text(), QStringLiteral("Assign \"none\" to &Daughter/Socket Board filter"));
        // After a sort the selection, the label and the captions still name one device.
        w.DeviceListColumnClick(1);
        // The first click on the part column sorts descending: TI1234, PIC16F84, AT29C010,
        // AT28C256, 24LC256. The selection follows 24LC256 from row 3 to row 4.
        QCOMPARE(w.SelectedRow(), 4);
        openPopup();
        QCOMPARE(w.fillPartNumber->text(), QStringLiteral("Assign \"24LC256\" to Device Name Search"));
        QCOMPARE(w.SelectedName->text(), QStringLiteral("Microchip 24LC256"));
    }

    // Rows in file order: 0 AT28C256, 1 AT29C010, 2 PIC16F84, 3 24LC256 (board 0, no package),
    // 4 TI1234 (adapter 9, not in the table). Box positions as in the filter tests; all start on "All".
    void assignCommands_data() {
        // Each row gives the row to select, the action's object name, the expected search text,
        // the three box indexes and the part column after the command runs.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("part");
        // The box indexes are read by guitest::BoxPositions in the order adapter, board, package.
        // {2, 4, 3} is "All" in each box.
        QTest::addColumn<Positions>("boxes");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("vender") << 2 << "fillVender"
                                << "Microchip" << Positions{2, 4, 3} << QStringList({"PIC16F84", "24LC256"});
        QTest::newRow("part number") << 1 << "fillPartNumber"
                                     << "AT29C010" << Positions{2, 4, 3} << QStringList({"AT29C010"});
        QTest::newRow("adapter") << 2 << "fillAdapter"
                                 << "" << Positions{1, 4, 3} << QStringList({"AT29C010", "PIC16F84"});
        // TI1234's adapter 9 has no entry, so the Adapter box goes to -1. At -1 it filters
        // nothing, and all five devices stay listed.
        QTest::newRow("adapter not in the table")
            << 4 << "fillAdapter"
            << "" << Positions{-1, 4, 3}
            << QStringList({"AT28C256", "AT29C010", "PIC16F84", "24LC256", "TI1234"});
        QTest::newRow("board") << 2 << "fillDB"
                               << "" << Positions{1, 1, 3} << QStringList({"PIC16F84"});
        // Board id 0 leaves the board box on "All" (4). The adapter is still set to row 3's
        // adapter (index 0), which narrows the list to AT28C256 and 24LC256.
        QTest::newRow("board 0 gives All")
            << 3 << "fillDB"
            << "" << Positions{0, 4, 3} << QStringList({"AT28C256", "24LC256"});
        // The board box reaches index 3 even though the adapter has no entry (-1), and that board
        // alone leaves only TI1234.
        QTest::newRow("board of a missing adapter") << 4 << "fillDB"
                                                    << "" << Positions{-1, 3, 3} << QStringList({"TI1234"});
        QTest::newRow("all") << 0 << "fillAll"
                             << "Atmel Corp AT28C256" << Positions{0, 0, 3} << QStringList({"AT28C256"});
        QTest::newRow("package") << 2 << "fillPackage"
                                 << "" << Positions{2, 4, 1} << QStringList({"AT28C256", "PIC16F84"});
        QTest::newRow("no package keeps the box")
            << 3 << "fillPackage"
            << "" << Positions{2, 4, 3}
            << QStringList({"AT28C256", "AT29C010", "PIC16F84", "24LC256", "TI1234"});
    }
    // Each command finishes with a search. That search clears the selection, so every row of the
    // table ends with row -1, "(none)" and LastSelectedIndex -1.
    void assignCommands() {
        QFETCH(int, row);
        QFETCH(QString, command);
        QFETCH(QString, part);
        QFETCH(Positions, boxes);
        QFETCH(QStringList, parts);
        WindowFixture f(SmallCatalogue());
        f.Show();
        f.Select(row);
        // The action is looked up by the object name given in the data row.
        f.W().findChild<QAction*>(command)->trigger();
        QCOMPARE(f.W().Part->text(), part);
        QCOMPARE(guitest::BoxPositions(f.W()), boxes);
        QCOMPARE(f.Column(1), parts);
        QCOMPARE(f.W().SelectedRow(), -1);
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("(none)"));
        QCOMPARE(f.W().LastSelectedIndex, -1);
    }

    // Row 1 is counted in the list as the package filter left it, so it is PIC16F84, not the
    // file's second device. Fill all sets the adapter and board but keeps the package box on 1
    // (SOIC8).
    void allKeepsThePackageAndUsesCurrentCandidates() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        f.Choose(f.W().PackageSelect, 1); // SOIC8: AT28C256, PIC16F84
        f.Select(1);                      // PIC16F84
        f.W().fillAll->trigger();
        QCOMPARE(guitest::BoxPositions(f.W()), (Positions{1, 1, 1}));
        QCOMPARE(f.W().Part->text(), QStringLiteral("Microchip PIC16F84"));
        QCOMPARE(f.Column(1), QStringList({"PIC16F84"}));
    }

    // With no row selected, every assign item does nothing: the boxes stay on "All" and the search
    // text stays empty.
    void commandsNeedASelectedRow() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        for (QAction* a : AssignItems(f.W()))
            a->trigger();
        QCOMPARE(guitest::BoxPositions(f.W()), (Positions{2, 4, 3}));
        QCOMPARE(f.W().Part->text(), QString());
        // The adapter command also needs the Adapter box on "All".
        f.Choose(f.W().Adapter, 0);
        f.Select(1);
        f.W().fillAdapter->trigger();
        QCOMPARE(f.W().Adapter->currentIndex(), 0);
        QCOMPARE(f.W().SelectedRow(), 1);
    }

    // Expects exactly three requests. The button and the menu item each ask for row 2's topic 200.
    // With row 1 (context 0) the controls are disabled, so the handler is called directly and
    // falls back to a keyword search. All three use Device.hlp in the program folder and are owned
    // by the main window.
    void deviceHelp() {
        HelpRecorder help;
        WindowFixture f(SmallCatalogue());
        f.Show();
        f.Select(2);
        QTest::mouseClick(f.W().bbDeviceHelp, Qt::LeftButton);
        f.W().mDeviceHelp->trigger();
        f.Select(1); // help context 0: both controls disabled; the command would search keywords
        f.W().bbDeviceHelpClick();
        QCOMPARE(help.Calls.size(), size_t(3));
        const QString file = f.ProgramFolder() + QStringLiteral("Device.hlp");
        for (const HelpCall& call : help.Calls) {
            QCOMPARE(call.File, file);
            QCOMPARE(call.Owner, static_cast<QWidget*>(&f.W()));
        }
        QCOMPARE(help.Calls[0].Context, 200u);
        QCOMPARE(help.Calls[1].Context, 200u);
        QCOMPARE(help.Calls[2].Context, 0u);
    }

    // 300 devices put row 250 below the view after scrollToTop. A click on the name label, or on
    // Label1, must scroll that row back into view; the second check only asks that the top visible
    // row be past 200.
    void selectedNameScrollsToTheRow() {
        chip::ChipWriter w;
        w.Mfr("Maker");
        for (int i = 0; i < 300; ++i)
            w.Device({.Part = "P" + std::to_string(i)});
        WindowFixture f(w);
        f.Show();
        f.Select(250);
        f.W().DeviceList->scrollToTop();
        QTest::mouseClick(f.W().SelectedName, Qt::LeftButton);
        QVERIFY(f.W().DeviceList->viewport()->rect().contains(
            f.W().DeviceList->visualRect(f.Model().index(250, 0))));
        f.W().DeviceList->scrollToTop();
        QTest::mouseClick(f.W().Label1, Qt::LeftButton);
        QVERIFY(f.W().DeviceList->rowAt(0) > 200);
    }

    // Ctrl+C copies the selected row as its export line, or the manufacturer's name in the left list.
    void copyPutsTheSelectionOnTheClipboard() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        TformDeviceSelect& w = f.W();
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Seeds the clipboard so the check after it can show that a copy with no selection leaves
        // the clipboard unchanged.
        clipboard->setText(QStringLiteral("before"));
        QTest::keySequence(w.DeviceList, QKeySequence::Copy); // nothing selected: nothing copied
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
        f.Select(2);
        QTest::keySequence(w.DeviceList, QKeySequence::Copy);
        // A selected row is copied as its fixed-width export line, columns padded with blanks.
        QCOMPARE(clipboard->text(),
                 QStringLiteral("Microchip          PIC16F84           SOIC8          SB-21            "
                                "CNV-5                     ADP-Two    9"));
        w.MfrList->setCurrentIndex(w.MfrList->model()->index(2, 0));
        QTest::keySequence(w.MfrList, QKeySequence::Copy);
        QCOMPARE(clipboard->text(), QStringLiteral("STI TI Semi"));
    }

    // The save dialog is replaced by a hook that records the options it is given and returns a
    // fixed path. Typing "c256" leaves AT28C256 and 24LC256, and the column click sorts them
    // descending.
    void exportWritesTheShownList() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        QTemporaryDir out;
        const QString path = out.path() + QStringLiteral("/List.txt");
        std::vector<platform::SaveDialogOptions> asked;
        platform::SetSaveDialogHook([&](const platform::SaveDialogOptions& o) -> std::optional<QString> {
            asked.push_back(o);
            return path;
        });
        QTest::keyClicks(f.W().Part, "c256");
        f.W().DeviceListColumnClick(1);
        QTest::mouseClick(f.W().sbOutputTxt, Qt::LeftButton);
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].Title, QStringLiteral("Save Device List as..."));
        QCOMPARE(asked[0].DefaultSuffix, QStringLiteral("txt"));
        QCOMPARE(asked[0].InitialName, QStringLiteral("List"));
        QVERIFY(asked[0].OverwritePrompt && asked[0].FolderMustExist);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();              // Windows removes no open file
        // Lines end in CR LF, so splitting on '\n' leaves an empty last piece after the two rows.
        QCOMPARE(lines.size(), 4); // header, two rows, nothing after the last CR LF
        QVERIFY(lines[0].startsWith("Manufacturer       Part Number"));
        QVERIFY(lines[1].startsWith("Atmel Corp         AT28C256")); // sorted descending
        QVERIFY(lines[2].startsWith("Microchip          24LC256"));
        // A successful export shows no message box.
        QVERIFY(f.Boxes.Boxes.empty());

        // A file that cannot be written is reported with its name.
        const QString bad = out.path() + QStringLiteral("/missing/List.txt");
        platform::SetSaveDialogHook(
            [&](const platform::SaveDialogOptions&) -> std::optional<QString> { return bad; });
        f.W().mOutputTxt->trigger();
        QCOMPARE(f.Boxes.Boxes.size(), size_t(1));
        // The export reports the failed path in an error box and must not create the missing
        // folder.
        QVERIFY(f.Boxes.Boxes[0].Text.contains(bad));
        QCOMPARE(f.Boxes.Boxes[0].Type, platform::MsgType::Error);
        QVERIFY(!QFileInfo::exists(out.path() + QStringLiteral("/missing")));

        // The catalogue the list was read from is never a target, by whatever name it is given.
        const QString catalogue = f.ProgramFolder() + QStringLiteral("bin/CHIP.BIN");
        const QByteArray catalogueBytes = [&] {
            QFile c(catalogue);
            return c.open(QIODevice::ReadOnly) ? c.readAll() : QByteArray();
        }();
        // Another name that the file system leads to the catalogue: a symbolic link, or a hard link where
        // the account may make none. (QFile::link makes a shell shortcut on Windows: a small file of its
        // own, which the export may replace.)
        const QString link = out.path() + QStringLiteral("/catalogue.txt");
        const std::filesystem::path catalogueName(catalogue.toStdU16String());
        const std::filesystem::path linkName(link.toStdU16String());
        // Making a symbolic link can fail for lack of rights; a hard link is then tried, and the
        // test stops if neither can be made.
        if (!testsupport::MakeSymbolicLink(catalogueName, linkName)) {
            std::error_code linked;
            std::filesystem::create_hard_link(catalogueName, linkName, linked);
            QVERIFY2(!linked, linked.message().c_str());
        }
        // The export is refused both by the catalogue's own path and by a link to it. The
        // catalogue bytes must stay as they were.
        for (const QString& target : {catalogue, link}) {
            platform::SetSaveDialogHook(
                [&](const platform::SaveDialogOptions&) -> std::optional<QString> { return target; });
            // Clearing the boxes first means the count of 1 belongs to this attempt alone.
            f.Boxes.Boxes.clear();
            f.W().sbOutputTxtClick();
            QCOMPARE(f.Boxes.Boxes.size(), size_t(1));
            QVERIFY2(f.Boxes.Boxes[0].Text.contains(target +
                                                    QStringLiteral(": cannot replace the device catalogue")),
                     qPrintable(f.Boxes.Boxes[0].Text));
            QFile c(catalogue);
            QVERIFY(c.open(QIODevice::ReadOnly));
            QCOMPARE(c.readAll(), catalogueBytes);
        }

        // Cancelling writes nothing.
        platform::SetSaveDialogHook(
            [](const platform::SaveDialogOptions&) { return std::optional<QString>(); });
        // Removing the first export first means a file at that path afterwards could only come
        // from the cancelled export.
        QVERIFY(QFile::remove(path));
        f.W().sbOutputTxtClick();
        QVERIFY(!QFile::exists(path));
        // The hooks above capture local variables by reference, so the hook is cleared before they
        // go out of scope.
        platform::SetSaveDialogHook(nullptr);
    }

    void previewRunsTheHandler() {
        WindowFixture f(SmallCatalogue());
        int previews = 0;
        // The handler is set before Show, and the click on the preview button must run it exactly
        // once.
        f.W().PreviewHandler = [&previews] { ++previews; };
        f.Show();
        QTest::mouseClick(f.W().PrnPreview, Qt::LeftButton);
        QCOMPARE(previews, 1);
        // The printed list reads the shown rows through the window.
        QTest::keyClicks(f.W().Part, "c256");
        f.W().DeviceListColumnClick(1);
        // The window itself serves as the row source for printing, so it yields the filtered and
        // sorted rows with the catalogue's version text.
        const chip::DeviceRowSource& rows = f.W();
        QCOMPARE(rows.RowCount(), size_t(2));
        QCOMPARE(rows.Row(0).Text[chip::ColPartNumber], std::string("AT28C256"));
        QCOMPARE(rows.VersionText(), std::string_view("DEMO 2.5"));
    }
};

// Creates the application and runs each private slot in turn; every slot builds its own fixture.
QTEST_MAIN(SelectionTest)
#include "SelectionTest.moc"
