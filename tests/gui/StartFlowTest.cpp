// SPDX-License-Identifier: GPL-3.0-or-later
// Program start: the splash and its load check, the caption, the filled boxes and the first paint, the
// missing catalogue, and the quit question.
#include "gui/platform/ProgressBar.h"
#include "gui/splash/Splash.h"
#include "support/System.h"
#include "support/WindowFixture.h"

#include <QFile>

#include <algorithm>
#include <cmath>

using guitest::SmallCatalogue;
using guitest::WindowFixture;

// Drives the main window through start-up, using a WindowFixture built from a small catalogue. It
// checks the caption before and after the first show, the load-check error boxes the fixture
// records, the filter boxes, and the list, which is filled only once the first paint clears
// FirstPaint. It also builds TformSplash directly, against a catalogue file in a temporary folder
// or a folder that does not exist. Those slots test the splash's size, its refusal to close before
// the check, its single loader, its exit code and the pixels of its picture. The last slot answers
// the quit question both ways through the recorder's Answer.
class StartFlowTest : public QObject {
    Q_OBJECT
private slots:
    // Before show the caption has no version. After show it has one, but the status text, the list
    // and the boxes stay empty until the first paint has run.
    void startShowsCaptionBoxesAndList() {
        WindowFixture f(SmallCatalogue());
        QCOMPARE(f.W().windowTitle(), QStringLiteral("Quorvel Device Programmer"));
        f.W().show();
        // The splash has come and gone inside the first show; the lists wait for the first paint.
        QCOMPARE(f.W().windowTitle(), QStringLiteral("Quorvel Device Programmer Ver DEMO 2.5"));
        QVERIFY(f.Boxes.Boxes.empty());
        QVERIFY(f.W().FirstPaint);
        QCOMPARE(f.W().StatusText(), QString());
        QCOMPARE(f.RowCount(), 0);
        // QTRY lets the event loop deliver the paint that clears FirstPaint and fills the list.
        QTRY_VERIFY(!f.W().FirstPaint);
        // SmallCatalogue holds three manufacturers and five parts, so the status line and column 1
        // list exactly those.
        QCOMPARE(f.W().StatusText(), QStringLiteral("3 Mfr., 5 Parts Found."));
        QCOMPARE(f.Column(1), QStringList({"AT28C256", "AT29C010", "PIC16F84", "24LC256", "TI1234"}));
        QCOMPARE(f.MfrEntries(), QStringList({"Atmel Corp", "Microchip", "STI TI Semi"}));
        QCOMPARE(f.W().Adapter->currentText(), QStringLiteral("All"));
        // Each count includes the "All" entry, which stays the current text; the empty catalogue
        // later shows a count of 1 with only "All".
        QCOMPARE(f.W().Adapter->count(), 3);
        QCOMPARE(f.W().DB->currentText(), QStringLiteral("All"));
        QCOMPARE(f.W().DB->count(), 5);
        QCOMPARE(f.W().PackageSelect->currentText(), QStringLiteral("All"));
        QCOMPARE(f.W().PackageSelect->count(), 4);
        QVERIFY(f.W().PrnPreview->isEnabled());
        QVERIFY(f.W().sbOutputTxt->isEnabled());
        QVERIFY(f.W().mOutputTxt->isEnabled());
        // Device help stays off while no part is selected, as the "(none)" in SelectedName shows.
        QVERIFY(!f.W().bbDeviceHelp->isEnabled());
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("(none)"));
        QCOMPARE(f.W().HelpFile, f.ProgramFolder() + QStringLiteral("Device.hlp"));
        QCOMPARE(f.W().DataFolder, f.ProgramFolder() + QStringLiteral("bin/"));
    }

    // Typing "PIC" narrows the list to one row. A repaint after the first paint must not rebuild
    // the list, or it would be back to five rows.
    void laterPaintsChangeNothing() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        QTest::keyClicks(f.W().Part, "PIC");
        QCOMPARE(f.RowCount(), 1);
        f.W().repaint();
        QCOMPARE(f.RowCount(), 1);
    }

    void showingAgainRefillsTheBoxesAndRebuildsAtThePaint() {
        // TypeCount(9) makes the load check raise exactly one box. A box count still at one after
        // the second show proves the check did not run again.
        WindowFixture f(SmallCatalogue().TypeCount(9));
        f.Show();
        QCOMPARE(f.Boxes.Boxes.size(), size_t(1));
        f.Choose(f.W().PackageSelect, 1);
        // Package entry 1 keeps two of the five parts; after the window is shown again, the
        // rebuild brings back all five.
        QCOMPARE(f.RowCount(), 2);
        f.W().hide();
        f.W().show();
        // No second splash and load check; the boxes are back on "All" and the next paint rebuilds.
        QCOMPARE(f.Boxes.Boxes.size(), size_t(1));
        QCOMPARE(f.W().PackageSelect->currentText(), QStringLiteral("All"));
        QVERIFY(f.W().FirstPaint);
        QTRY_VERIFY(!f.W().FirstPaint);
        QCOMPARE(f.RowCount(), 5);
    }

    // Each row changes record counts in the catalogue header and lists the error boxes expected,
    // in the order they appear.
    void loadCheckBoxes_data() {
        QTest::addColumn<chip::ChipWriter>("catalogue");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("counts agree") << SmallCatalogue() << QStringList();
        QTest::newRow("type count") << SmallCatalogue().TypeCount(3)
                                    << QStringList({"Type record count error"});
        // One manufacturer more than the three stored also brings the device count error, as the
        // expected list shows.
        QTest::newRow("manufacturer count one too high")
            << SmallCatalogue().MfrCount(4)
            << QStringList({"Manufacture record count error", "Device record count error"});
        // With all five counts wrong, the boxes come in a fixed order: manufacturer, device,
        // device driver, architecture driver, type.
        QTest::newRow("all five")
            << SmallCatalogue().MfrCount(9).DeviceCount(1).DeviceDriverCount(1).ArchDriverCount(2).TypeCount(
                   7)
            << QStringList({"Manufacture record count error", "Device record count error",
                            "Device driver record count error", "Architecture driver record count error",
                            "Type record count error"});
    }
    void loadCheckBoxes() {
        QFETCH(chip::ChipWriter, catalogue);
        QFETCH(QStringList, messages);
        WindowFixture f(catalogue);
        f.Show();
        // QStringList comparison checks the order as well as the texts.
        QCOMPARE(f.Boxes.Texts(), messages);
        for (const guitest::Box& b : f.Boxes.Boxes) {
            QCOMPARE(b.Type, platform::MsgType::Error);
            QCOMPARE(b.Buttons, platform::Buttons::Ok);
        }
        // Whatever the check said, the window goes on with what was loaded.
        QCOMPARE(f.RowCount(), 5);
        QCOMPARE(f.W().windowTitle(), QStringLiteral("Quorvel Device Programmer Ver DEMO 2.5"));
    }

    void versionOf32BytesFillsTheCaption() {
        // A version of 32 characters appears whole in the caption, with none cut off.
        WindowFixture f(SmallCatalogue().Version("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
        f.Show();
        QCOMPARE(f.W().windowTitle(),
                 QStringLiteral("Quorvel Device Programmer Ver ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
    }

    void missingCatalogueGivesAnEmptyWindow() {
        // nullopt writes no catalogue file, so the load fails to open bin/CHIP.BIN.
        WindowFixture f(std::nullopt);
        f.Show();
        // Once the window shows, one error box says why the list is empty.
        QTRY_COMPARE(f.Boxes.Boxes.size(), size_t(1));
        QCOMPARE(f.Boxes.Boxes[0].Text,
                 QStringLiteral("Cannot open the device catalogue %1bin/CHIP.BIN: No such "
                                "file or directory")
                     .arg(f.ProgramFolder()));
        QCOMPARE(f.Boxes.Boxes[0].Type, platform::MsgType::Error);
        QCOMPARE(f.W().windowTitle(), QStringLiteral("Quorvel Device Programmer Ver unknown"));
        // With nothing loaded, each filter box holds only its "All" entry.
        for (QComboBox* box : {f.W().Adapter, f.W().DB, f.W().PackageSelect}) {
            QCOMPARE(box->count(), 1);
            QCOMPARE(box->currentText(), QStringLiteral("All"));
        }
        QCOMPARE(f.RowCount(), 0);
        QCOMPARE(f.W().StatusText(), QStringLiteral("0 Mfr., 0 Parts Found."));
        // Print preview and both output actions are disabled when the catalogue is empty.
        QVERIFY(!f.W().PrnPreview->isEnabled());
        QVERIFY(!f.W().sbOutputTxt->isEnabled());
        QVERIFY(!f.W().mOutputTxt->isEnabled());
        // Typing and header clicks on the empty catalogue do no harm.
        QTest::keyClicks(f.W().Part, "x y");
        f.W().DeviceListColumnClick(0);
        QCOMPARE(f.W().StatusText(), QStringLiteral("0 Mfr., 0 Parts Found."));
    }

    // The reasons are the system's error texts for opening a directory and for a file without read
    // permission.
    void unreadableCatalogueIsNamedWithItsReason_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder of that name") << "folder"
                                             << "Is a directory";
        QTest::newRow("no read permission") << "unreadable"
                                            << "Permission denied";
    }
    void unreadableCatalogueIsNamedWithItsReason() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Where permissions do not restrict reading, the "unreadable" row cannot fail, so it is
        // skipped.
        if (kind == QStringLiteral("unreadable") && !testsupport::FilePermissionsApply())
            QSKIP("root reads every file, and Windows has no read permission to take away");
        // For "folder" no catalogue is written, which leaves the path free for mkpath to create a
        // directory there. For "unreadable" the catalogue is written, then given owner-write
        // permission only.
        WindowFixture f(kind == QStringLiteral("folder") ? std::nullopt : std::optional(SmallCatalogue()));
        const QString file = f.ProgramFolder() + QStringLiteral("bin/CHIP.BIN");
        if (kind == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(file));
        else
            QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        f.Show();
        QTRY_COMPARE(
            f.Boxes.Texts(),
            QStringList{QStringLiteral("Cannot open the device catalogue %1: %2").arg(file, reason)});
        QCOMPARE(f.RowCount(), 0);
        QVERIFY(!f.W().sbOutputTxt->isEnabled());
    }

    // The splash is built against a folder that does not exist, and is never executed.
    void splashSizesToItsPictureAndRefusesEarlyClose() {
        chip::Catalogue cat;
        TformSplash splash(cat, "/nonexistent-folder/");
        QCOMPARE(TformSplash::Picture().size(), QSize(447, 218));
        // The dialog is 4 pixels wider and 10 taller than its 447 by 218 picture.
        QCOMPARE(splash.size(), QSize(451, 228));
        QVERIFY(splash.LoadPending);
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash.Image1->toolTip(), QStringLiteral("Loading Chip List..."));
        QCOMPARE(splash.ProgressBar1->height(), 12);
        // Before the load check has set the result, neither a close request nor Escape ends it.
        QVERIFY(!splash.close());
        splash.reject();
        QCOMPARE(splash.result(), 0);
    }

    // The board traces of the splash picture keep out of the area of the line "Loading the device list...",
    // whatever its font's size: every pixel there is the sky of its row, the line's colour, or a blend of
    // the two (a trace's blue is none of these), and the text is there.
    void splashPictureKeepsTracesOffTheLoadingLine_data() {
        // The rows check the picture's own font size and one size on each side of it.
        QTest::addColumn<int>("pixels");
        QTest::newRow("the picture's font") << TformSplash::LoadingPixels;
        QTest::newRow("smaller") << 11;
        QTest::newRow("larger") << 17;
    }
    void splashPictureKeepsTracesOffTheLoadingLine() {
        QFETCH(int, pixels);
        const QImage picture = TformSplash::Picture(pixels).toImage();
        const QRect area = TformSplash::LoadingTextArea(pixels);
        QVERIFY(picture.rect().contains(area));
        // The loading text starts at x = 16 whatever the font size.
        QCOMPARE(area.left(), 16);
        // The sky of a row: at the picture's right edge nothing is drawn over it.
        auto sky = [&](int y) { return QColor(picture.pixel(picture.width() - 1, y)); };
        // Starting from the sky of the top row, ink becomes the brightest pixel in the area,
        // taking the largest red+green+blue sum as brightest.
        QColor ink = sky(area.top());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor c(picture.pixel(x, y));
                    c.red() + c.green() + c.blue() > ink.red() + ink.green() + ink.blue())
                    ink = c;
        int inked = 0;
        QStringList stray;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor s = sky(y);
            // The segment from this row's sky to ink is the only line of colours a pixel may lie
            // on.
            const double dr = ink.red() - s.red(), dg = ink.green() - s.green(), db = ink.blue() - s.blue();
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(picture.pixel(x, y));
                const double r = c.red() - s.red(), g = c.green() - s.green(), b = c.blue() - s.blue();
                // t is the pixel's position along that segment, clamped to 0..1. For example, with
                // sky (0,0,0) and ink (200,200,200), pixel (100,100,100) gives t = 0.5 and off =
                // 0.
                const double t =
                    std::clamp((r * dr + g * dg + b * db) / (dr * dr + dg * dg + db * db), 0.0, 1.0);
                // off is the distance from the segment. Pixel (0,0,150) on the same sky and ink
                // gives t = 0.25, a remainder of (-50,-50,100) and off of about 122, so it is
                // listed as stray.
                const double off = std::hypot(r - t * dr, g - t * dg, b - t * db);
                // Pixels closer to ink than to sky count as text.
                if (t > 0.5) ++inked;
                if (off > 6) stray << QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(c.name());
            }
        }
        // More than 50 inked pixels shows that the text was drawn.
        QVERIFY2(inked > 50, qPrintable(QString::number(inked)));
        // Only the first eight stray pixels are named, to keep the failure message short.
        QVERIFY2(stray.isEmpty(), qPrintable(stray.mid(0, 8).join(", ")));
    }

    void splashStartsOneLoaderAndClosesWithTheCheckResult() {
        guitest::BoxRecorder boxes;
        QTemporaryDir dir;
        SmallCatalogue().TypeCount(5).WriteFile((dir.path() + "/CHIP.BIN").toStdString());
        chip::Catalogue cat;
        TformSplash splash(cat, (dir.path() + "/").toStdString());
        // The timer fires inside exec's event loop, after the splash has shown, so FormShow runs a
        // second time.
        QTimer::singleShot(0, &splash, [&splash] {
            // A second show starts no second loader.
            platform::TThread* first = splash.Loader;
            splash.FormShow();
            QCOMPARE(splash.Loader, first);
        });
        // A failed check ends exec with mrCancel.
        QCOMPARE(splash.exec(), int(platform::mrCancel));
        QCOMPARE(boxes.Texts(), QStringList({"Type record count error"}));
        QVERIFY(!splash.LoadPending);
        // The catalogue keeps what the loader read, even though the check failed.
        QCOMPARE(cat.ChipSequence.size(), size_t(8));
    }

    void splashOfAGoodCatalogueGivesOk() {
        guitest::BoxRecorder boxes;
        QTemporaryDir dir;
        SmallCatalogue().WriteFile((dir.path() + "/CHIP.BIN").toStdString());
        chip::Catalogue cat;
        TformSplash splash(cat, (dir.path() + "/").toStdString());
        // With every count matching, exec ends with mrOk, no box appears, and the progress bar has
        // moved.
        QCOMPARE(splash.exec(), int(platform::mrOk));
        QVERIFY(boxes.Boxes.empty());
        QVERIFY(splash.ProgressBar1->Position() > 0);
    }

    // Filter text, a package choice and a selection are set up first, so that a cancelled quit can
    // be shown to leave all of them untouched.
    void quitAnsweredBothWays() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        QTest::keyClicks(f.W().Part, "at");
        f.Choose(f.W().PackageSelect, 1);
        f.Select(0);
        const QString status = f.W().StatusText();
        const int rows = f.RowCount();

        // Answer is what the recorder returns for the next box; Cancel makes close() refuse.
        f.Boxes.Answer = platform::mrCancel;
        QVERIFY(!f.W().close());
        QCOMPARE(f.Boxes.Boxes.size(), size_t(1));
        QCOMPARE(f.Boxes.Boxes[0].Text, QStringLiteral("Quit this program?"));
        QCOMPARE(f.Boxes.Boxes[0].Type, platform::MsgType::Confirmation);
        QCOMPARE(f.Boxes.Boxes[0].Buttons, platform::Buttons::OkCancel);
        QVERIFY(f.W().isVisible());
        QCOMPARE(f.W().StatusText(), status);
        QCOMPARE(f.RowCount(), rows);
        QCOMPARE(f.W().Part->text(), QStringLiteral("at"));
        QCOMPARE(f.W().PackageSelect->currentIndex(), 1);
        QCOMPARE(f.W().SelectedRow(), 0);

        f.Boxes.Answer = platform::mrOk;
        // With OK the window closes and its list and manufacturer entries are cleared.
        QVERIFY(f.W().close());
        QVERIFY(!f.W().isVisible());
        QCOMPARE(f.RowCount(), 0);
        QVERIFY(f.MfrEntries().isEmpty());
    }
};

QTEST_MAIN(StartFlowTest)
#include "StartFlowTest.moc"
