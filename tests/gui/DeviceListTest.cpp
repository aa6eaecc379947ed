// The virtual device list: rows made on demand, header clicks with their glyphs and directions, the
// manufacturer jump, and a row whose type cannot be named.
#include "gui/platform/Icons.h"
#include "support/WindowFixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>

#include <cstdlib>

using guitest::SmallCatalogue;
using guitest::WindowFixture;

namespace {
QList<int> Glyphs(DeviceListModel& model) {
    QList<int> images;
    for (int c = 0; c < chip::ColumnCount; ++c)
        images << model.HeaderImage(c);
    return images;
}

// Three manufacturers: 100 devices, 100 devices, 5 devices; the first name is longer than 32 characters.
chip::ChipWriter ThreeMakers() {
    chip::ChipWriter w;
    w.Type("T");
    const char* names[] = {"Alpha Semiconductor Corporation of Ohio", "Beta", "Gamma"};
    const int counts[] = {100, 100, 5};
    for (int m = 0; m < 3; ++m) {
        w.Mfr(names[m]);
        for (int i = 0; i < counts[m]; ++i)
            w.Device({.Part = std::string(1, char('A' + m)) + std::to_string(1000 + i)});
    }
    return w;
}

int TopRow(TformDeviceSelect& w) {
    return w.DeviceList->rowAt(0);
}
int BottomRow(TformDeviceSelect& w) {
    return w.DeviceList->rowAt(w.DeviceList->viewport()->height() - 1);
}
} // namespace

class DeviceListTest : public QObject {
    Q_OBJECT
private slots:
    void rowsComeFromTheRowProducer() {
        WindowFixture f(SmallCatalogue());
        QAbstractItemModelTester tester(&f.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.Show();
        QCOMPARE(f.Model().columnCount(), 8);
        const QStringList captions{"Manufacturer", "Part Number", "Package", "DB/SB",
                                   "Converter",    "Adapter",     "Level",   "Type"};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(f.Model().headerData(c, Qt::Horizontal).toString(), captions[c]);
        const QList<QStringList> rows = {
            {"Atmel Corp", "AT28C256", "DIP8, SOIC8", "SB-11", "", "ADP-One", "1", "EPROM"},
            {"Atmel Corp", "AT29C010", "PLCC32", "SB-22", "", "ADP-Two", "10", "Flash"},
            {"Microchip", "PIC16F84", "SOIC8", "SB-21", "CNV-5", "ADP-Two", "9", "Flash"},
            {"Microchip", "24LC256", "", "none", "", "ADP-One", "2", "EPROM"},
            {"STI TI Semi", "TI1234", "DIP8", "SB-93", "", "", "1", "EPROM"}};
        QCOMPARE(f.RowCount(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 8; ++c)
                QCOMPARE(f.Cell(r, c), rows[r][c]);
        // The row mark before every caption, and nowhere else.
        QVERIFY(f.Model().index(3, 0).data(Qt::DecorationRole).value<QPixmap>().size() == QSize(10, 10));
        QVERIFY(!f.Model().index(3, 1).data(Qt::DecorationRole).isValid());
        // A request past the end of the found list fills nothing.
        QCOMPARE(f.Model().DeviceListData(5).Text[0], std::string());
        // Column widths are the design's, scaled alike.
        QHeaderView* header = f.W().DeviceList->horizontalHeader();
        QVERIFY(std::abs(header->sectionSize(1) * 120 - header->sectionSize(0) * 160) <= 160);
        QVERIFY(!f.W().DeviceList->verticalHeader()->isVisible());

        // The tester watches searches, sorts and the close as well.
        QTest::keyClicks(f.W().Part, "at");
        f.W().DeviceListColumnClick(1);
        f.W().Part->clear();
        f.Boxes.Answer = platform::mrOk;
        f.W().close();
    }

    void headerClicks_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("glyphs");
        const int n = -1;
        QTest::newRow("first click descends")
            << QList<int>{1} << 1 << QStringList({"TI1234", "PIC16F84", "AT29C010", "AT28C256", "24LC256"})
            << QList<int>{n, 1, n, n, n, n, n, n};
        QTest::newRow("second click ascends")
            << QList<int>{1, 1} << 1 << QStringList({"24LC256", "AT28C256", "AT29C010", "PIC16F84", "TI1234"})
            << QList<int>{n, 2, n, n, n, n, n, n};
        QTest::newRow("another column takes the glyph")
            << QList<int>{1, 0} << 0
            << QStringList({"STI TI Semi", "Microchip", "Microchip", "Atmel Corp", "Atmel Corp"})
            << QList<int>{1, n, n, n, n, n, n, n};
        QTest::newRow("each column alternates on its own")
            << QList<int>{1, 0, 1} << 1
            << QStringList({"24LC256", "AT28C256", "AT29C010", "PIC16F84", "TI1234"})
            << QList<int>{n, 2, n, n, n, n, n, n};
        QTest::newRow("level by number") << QList<int>{6, 6} << 6 << QStringList({"1", "1", "2", "9", "10"})
                                         << QList<int>{n, n, n, n, n, n, 2, n};
        QTest::newRow("level descending") << QList<int>{6} << 6 << QStringList({"10", "9", "2", "1", "1"})
                                          << QList<int>{n, n, n, n, n, n, 1, n};
        QTest::newRow("type") << QList<int>{7} << 7
                              << QStringList({"Flash", "Flash", "EPROM", "EPROM", "EPROM"})
                              << QList<int>{n, n, n, n, n, n, n, 1};
        QTest::newRow("adapter on All sorts")
            << QList<int>{5} << 5 << QStringList({"ADP-Two", "ADP-Two", "ADP-One", "ADP-One", ""})
            << QList<int>{n, n, n, n, n, 1, n, n};
    }
    void headerClicks() {
        QFETCH(QList<int>, clicks);
        QFETCH(int, column);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, glyphs);
        WindowFixture f(SmallCatalogue());
        f.Show();
        QHeaderView* header = f.W().DeviceList->horizontalHeader();
        for (int c : clicks) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
        }
        QCOMPARE(f.Column(column), texts);
        QCOMPARE(Glyphs(f.Model()), glyphs);
        // The glyph is the header's image.
        for (int c = 0; c < 8; ++c)
            QCOMPARE(f.Model().headerData(c, Qt::Horizontal, Qt::DecorationRole).isValid(), glyphs[c] >= 0);
    }

    void filteredColumnsDoNotSort() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        f.W().DeviceListColumnClick(1);
        f.Choose(f.W().Adapter, 1); // ADP-Two: two rows, in file order again
        const QStringList order = f.Column(1);
        f.W().DeviceListColumnClick(5);
        QCOMPARE(f.Column(1), order);
        QCOMPARE(Glyphs(f.Model()), QList<int>(8, -1));
        f.Choose(f.W().DB, 1); // a board: the DB/SB column stays as it is
        f.W().DeviceListColumnClick(3);
        QCOMPARE(Glyphs(f.Model()), QList<int>(8, -1));
        // The skipped clicks left the Adapter direction alone: its first real sort descends.
        f.Choose(f.W().Adapter, 2);
        f.W().DeviceListColumnClick(5);
        QCOMPARE(f.Model().HeaderImage(5), 1);
        QCOMPARE(f.Column(5).first(), QStringLiteral("ADP-Two"));
    }

    void emptyListStillTakesTheGlyph() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        QTest::keyClicks(f.W().Part, "nothing");
        QCOMPARE(f.RowCount(), 0);
        f.W().DeviceListColumnClick(2);
        QCOMPARE(f.Model().HeaderImage(2), 1);
        f.W().DeviceListColumnClick(2);
        QCOMPARE(f.Model().HeaderImage(2), 2);
    }

    void sortKeepsTheSelectedPositionAndTheDisplay() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        f.Select(0);
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("Atmel Corp AT28C256"));
        f.W().DeviceListColumnClick(1);
        QCOMPARE(f.W().SelectedRow(), 0);
        QCOMPARE(f.Cell(0, 1), QStringLiteral("TI1234"));
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("Atmel Corp AT28C256"));
        QCOMPARE(f.W().bbDeviceHelpContext, 100);
        // A search leaves the glyph and the direction as they were.
        QTest::keyClicks(f.W().Part, "a");
        QCOMPARE(f.Model().HeaderImage(1), 1);
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("(none)"));
    }

    void manufacturerJump() {
        WindowFixture f(ThreeMakers());
        f.Show();
        QCOMPARE(f.MfrEntries(), QStringList({"Alpha Semiconductor Corporation ", "Beta", "Gamma"}));
        auto click = [&f](int entry) {
            const QRect r = f.W().MfrList->visualRect(f.W().MfrList->model()->index(entry, 0));
            QTest::mouseClick(f.W().MfrList->viewport(), Qt::LeftButton, {}, r.center());
        };
        const QModelIndex focus = f.W().DeviceList->currentIndex();
        click(1);
        QCOMPARE(f.W().SelectedRow(), 100);
        QCOMPARE(TopRow(f.W()), 100); // more than 16 rows follow: the row comes to the top
        QCOMPARE(f.W().SelectedName->text(), QStringLiteral("Beta B1000"));
        QCOMPARE(f.W().DeviceList->currentIndex(), focus); // the focus mark stays

        f.W().DeviceList->scrollToTop();
        click(2);
        QCOMPARE(f.W().SelectedRow(), 200);
        // Few rows follow: scrolled only as far as needed, so the row stands near the bottom.
        const QRect shown = f.W().DeviceList->visualRect(f.Model().index(200, 0));
        QVERIFY(f.W().DeviceList->viewport()->rect().contains(shown));
        QVERIFY(BottomRow(f.W()) <= 201);
        QVERIFY(TopRow(f.W()) > 100);

        click(0); // found by its first 32 characters
        QCOMPARE(f.W().SelectedRow(), 0);

        // After a sort the jump goes to the manufacturer's first row in the shown order.
        f.W().DeviceListColumnClick(1);
        click(1);
        QCOMPARE(f.W().SelectedRow(), 5);
        QCOMPARE(f.Cell(5, 1), QStringLiteral("B1099"));
    }

    // Keys that move through the manufacturer list jump as clicks do; the entry that the list makes current
    // when the focus enters it (by Tab, or the window coming back to the front) is no choice of the user.
    void manufacturerKeysJumpFocusDoesNot() {
        WindowFixture f(ThreeMakers());
        f.Show();
        QVERIFY(QTest::qWaitForWindowActive(&f.W()));
        f.W().PackageSelect->setFocus();
        QTest::keyClick(f.W().PackageSelect, Qt::Key_Tab);
        QVERIFY(f.W().MfrList->hasFocus());
        QCOMPARE(f.W().SelectedRow(), -1);
        QTest::keyClick(f.W().MfrList, Qt::Key_Down);
        QCOMPARE(f.W().MfrList->currentIndex().row(), 1);
        QCOMPARE(f.W().SelectedRow(), 100);
        QTest::keyClick(f.W().MfrList, Qt::Key_End);
        QCOMPARE(f.W().SelectedRow(), 200);

        // A search empties the list's current entry; coming back to the window keeps the selection.
        f.W().Part->setText(QStringLiteral("B10"));
        f.Select(3);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        f.W().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.W()));
        QVERIFY(f.W().MfrList->hasFocus());
        QCOMPARE(f.W().SelectedRow(), 3);
    }

    void typeErrorIsReportedOnce() {
        chip::ChipWriter w;
        w.Type("EPROM");
        w.Mfr("Maker");
        for (int i = 0; i < 5; ++i)
            w.Device({.Part = "P" + std::to_string(i), .TypeIndex = uint16_t(7 + i)});
        WindowFixture f(w);
        f.Show();
        for (int i = 0; i < 3; ++i) {
            f.W().DeviceList->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        f.W().DeviceListColumnClick(7);
        f.W().DeviceList->viewport()->repaint();
        QTRY_COMPARE(f.Boxes.Texts(), QStringList({"List index out of bounds (7)"}));
        QCOMPARE(f.Boxes.Boxes[0].Type, platform::MsgType::Error);
        QCOMPARE(f.Cell(0, 7), QString());
        QCOMPARE(f.Cell(0, 1), QStringLiteral("P0"));
        QTest::qWait(20);
        QCOMPARE(f.Boxes.Boxes.size(), size_t(1));
    }

    void smallIcons() {
        for (auto icon : {platform::IconRowMark, platform::IconSortUp, platform::IconSortDown}) {
            const QImage image = platform::SmallIconPixmap(icon).toImage();
            QCOMPARE(image.size(), QSize(10, 10));
            QCOMPARE(image.pixelColor(0, 0).alpha() == 0 || icon != platform::IconRowMark, true);
        }
        // The up triangle is grey on its left side and white on its right side and base; the down one
        // grey along its top and left side and white on its right side.
        auto has = [](const QImage& image, QRect area, QColor color) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (image.pixelColor(x, y) == color) return true;
            return false;
        };
        const QColor grey(128, 128, 128), white(Qt::white);
        const QImage up = platform::SmallIconPixmap(platform::IconSortUp).toImage();
        QVERIFY(has(up, QRect(0, 0, 5, 9), grey) && !has(up, QRect(0, 0, 5, 9), white));
        QVERIFY(has(up, QRect(5, 0, 5, 9), white) && has(up, QRect(0, 9, 10, 1), white));
        const QImage down = platform::SmallIconPixmap(platform::IconSortDown).toImage();
        QVERIFY(has(down, QRect(0, 0, 10, 2), grey) && has(down, QRect(0, 2, 5, 8), grey));
        QVERIFY(has(down, QRect(5, 2, 5, 8), white) && !has(down, QRect(0, 0, 10, 2), white));
    }
};

QTEST_MAIN(DeviceListTest)
#include "DeviceListTest.moc"
