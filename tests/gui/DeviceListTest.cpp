// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual device list: rows made on demand, header clicks with their glyphs and directions, the
// manufacturer jump, and a row whose type cannot be named.
#include "gui/platform/Icons.h"
#include "support/WindowFixture.h"

#include <QAbstractItemModelTester>
#include <QFontDatabase>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cmath>
#include <cstdlib>
#include <optional>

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

    // The selected device stays selected through a sort, wherever the sort puts it; a search keeps the
    // sort mark and puts the rows it finds in the mark's order.
    void sortKeepsTheSelectedDeviceAndSearchesKeepTheSort() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        TformDeviceSelect& w = f.W();
        f.Select(0);
        QCOMPARE(w.SelectedName->text(), QStringLiteral("Atmel Corp AT28C256"));
        w.DeviceListColumnClick(1); // descending: TI1234 PIC16F84 AT29C010 AT28C256 24LC256
        QCOMPARE(w.SelectedRow(), 3);
        QCOMPARE(f.Cell(3, 1), QStringLiteral("AT28C256"));
        QCOMPARE(w.LastSelectedIndex, 3);
        QCOMPARE(w.SelectedName->text(), QStringLiteral("Atmel Corp AT28C256"));
        QCOMPARE(w.bbDeviceHelpContext, 100);
        w.DeviceListColumnClick(6); // by level, ascending ties in the order before
        QCOMPARE(f.Cell(w.SelectedRow(), 1), QStringLiteral("AT28C256"));
        w.DeviceListColumnClick(1); // the column's second sort: part numbers ascending
        QCOMPARE(w.SelectedRow(), 1);

        // A search leaves the glyph and the direction as they were, and its rows come in that order.
        QTest::keyClicks(w.Part, "2");
        QCOMPARE(f.Model().HeaderImage(1), 2);
        QCOMPARE(f.Column(1), QStringList({"24LC256", "AT28C256", "AT29C010", "TI1234"}));
        QCOMPARE(w.SelectedName->text(), QStringLiteral("(none)"));
        f.Choose(w.Adapter, 0); // ADP-One
        QCOMPARE(f.Column(1), QStringList({"24LC256", "AT28C256"}));
        w.DeviceListColumnClick(1); // descending now
        QCOMPARE(f.Column(1), QStringList({"AT28C256", "24LC256"}));
        f.Choose(w.Adapter, w.Adapter->count() - 1);
        QCOMPARE(f.Column(1), QStringList({"TI1234", "AT29C010", "AT28C256", "24LC256"}));
        // A click that does not sort takes the mark away: the next search lists in catalogue order.
        f.Choose(w.Adapter, 0);
        w.DeviceListColumnClick(5);
        QCOMPARE(Glyphs(f.Model()), QList<int>(8, -1));
        w.Part->clear();
        QCOMPARE(f.Column(1), QStringList({"AT28C256", "24LC256"}));
    }

    // After every rebuild of the found list both lists show their first rows, however far down they were.
    void rebuiltListsStartAtTheirFirstRows() {
        chip::ChipWriter cw;
        cw.Adapter(1, "ADP-1").Adapter(2, "ADP-2");
        for (int m = 0; m < 120; ++m) {
            cw.Mfr("Maker " + std::to_string(1000 + m));
            for (int d = 0; d < 5; ++d)
                cw.Device({.Part = "P" + std::to_string(m * 5 + d), .AdapterId = uint8_t(1 + d % 2)});
        }
        WindowFixture f(cw);
        f.Show();
        TformDeviceSelect& w = f.W();
        auto atBottom = [&] {
            w.DeviceList->scrollToBottom();
            w.MfrList->scrollToBottom();
            QVERIFY(w.DeviceList->verticalScrollBar()->value() > 0);
            QVERIFY(w.MfrList->verticalScrollBar()->value() > 0);
        };
        auto atTop = [&](const char* after) {
            QVERIFY2(w.DeviceList->verticalScrollBar()->value() == 0, after);
            QVERIFY2(w.MfrList->verticalScrollBar()->value() == 0, after);
        };
        atBottom();
        QTest::keyClicks(w.Part, "p");
        atTop("a search");
        atBottom();
        f.Choose(w.Adapter, 1);
        atTop("a choice in the Adapter box");
        atBottom();
        f.Select(f.RowCount() - 1);
        w.fillVender->trigger();
        atTop("an assign command");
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

    void eachSearchPaintsTheListOnce() {
        // The views are laid out with the search, not by the timer of their reset after the next paint,
        // which would paint every visible row twice per keystroke.
        WindowFixture f(ThreeMakers());
        f.Show();
        struct PaintCount : QObject {
            int Paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++Paints;
                return false;
            }
        } count;
        f.W().DeviceList->viewport()->installEventFilter(&count);
        QTest::qWait(50);
        for (const char* key : {"1", "0", "0"}) {
            count.Paints = 0;
            QTest::keyClicks(f.W().Part, key);
            QTest::qWait(50);
            QCOMPARE(count.Paints, 1);
        }
        QCOMPARE(f.RowCount(), 25); // A1000 to A1009, B1000 to B1009, C1000 to C1004
    }

    void cellsLookAsTheStyleDrawsThem() {
        // The lists keep their texts' layouts from paint to paint; what they draw must stay what the
        // style draws with the default delegate: shortened names, the row mark, the selected row, the
        // focus frame, and a column narrowed after its texts were drawn.
        WindowFixture f(ThreeMakers());
        f.Show();
        QTableView* list = f.W().DeviceList;
        QListView* mfrs = f.W().MfrList;
        auto both = [&] {
            return std::make_pair(list->viewport()->grab().toImage(), mfrs->viewport()->grab().toImage());
        };
        auto withStyle = [&] {
            QAbstractItemDelegate* ours = list->itemDelegate();
            QAbstractItemDelegate* oursMfr = mfrs->itemDelegate();
            QStyledItemDelegate plain;
            list->setItemDelegate(&plain);
            mfrs->setItemDelegate(&plain);
            const auto images = both();
            list->setItemDelegate(ours);
            mfrs->setItemDelegate(oursMfr);
            return images;
        };
        list->setFocus();
        list->selectRow(2);
        QCOMPARE(both(), withStyle());
        list->horizontalHeader()->resizeSection(0, list->horizontalHeader()->sectionSize(0) / 2);
        mfrs->setFixedWidth(mfrs->width() * 2 / 3);
        QTest::keyClicks(f.W().Part, "10");
        QCOMPARE(both(), withStyle());
        // In a font with a leading of two pixels or more (the first there is, at the first size that has
        // it) the texts stand as high as the style sets them, whole and shortened.
        const std::optional<QFont> spaced = []() -> std::optional<QFont> {
            for (const QString& family : QFontDatabase::families())
                for (int points : {9, 18, 36})
                    if (QFont font(family, points); QFontMetricsF(font).leading() >= 2) return font;
            return std::nullopt;
        }();
        if (spaced) {
            list->setFont(*spaced);
            mfrs->setFont(*spaced);
            QCoreApplication::processEvents(); // the lists' new layout and scroll bars
            QCOMPARE(both(), withStyle());
        }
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

    void columnsAndSplitterFollowTheUser() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        TformDeviceSelect& w = f.W();
        QHeaderView* header = w.DeviceList->horizontalHeader();
        // Every column can be dragged to another width.
        // In a window too narrow for all of them the columns keep their starting widths (Type's is
        // Manufacturer's); in a wide one the last column reaches the list's right edge.
        QCOMPARE(header->sectionSize(chip::ColType), header->sectionSize(chip::ColManufacturer));
        QVERIFY(header->length() > w.DeviceList->viewport()->width());
        w.resize(1500, w.height());
        QTRY_COMPARE(header->length(), w.DeviceList->viewport()->width());
        const int typeWidth = header->sectionSize(chip::ColType);
        QVERIFY(typeWidth > header->sectionSize(chip::ColManufacturer) + 100);
        for (int c = 0; c < chip::ColumnCount; ++c)
            QCOMPARE(header->sectionResizeMode(c), QHeaderView::Interactive);
        header->resizeSection(chip::ColPartNumber, header->sectionSize(chip::ColPartNumber) + 40);
        QCOMPARE(header->sectionSize(chip::ColType), typeWidth - 40);
        QCOMPARE(header->length(), w.DeviceList->viewport()->width());

        // The splitter drags the manufacturer list between 100 pixels and half the window.
        const int start = w.MfrList->width();
        const QPoint grip = w.Spliter->rect().center();
        struct Drag {
            int By, Width;
        };
        for (const Drag d : {Drag{150, start + 150}, Drag{5000, w.width() / 2}, Drag{-5000, 100}}) {
            QTest::mousePress(w.Spliter, Qt::LeftButton, {}, grip);
            QTest::mouseMove(w.Spliter, grip + QPoint(d.By, 0));
            QTest::mouseRelease(w.Spliter, Qt::LeftButton, {}, grip + QPoint(d.By, 0));
            QTRY_COMPARE(w.MfrList->width(), d.Width);
            QTRY_COMPARE(w.Spliter->x(), w.MfrList->geometry().right() + 1);
            QCOMPARE(w.DeviceList->x(), w.Spliter->geometry().right() + 1);
        }
        // A list dragged wide keeps to half of a window made smaller.
        QTest::mousePress(w.Spliter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(w.Spliter, grip + QPoint(5000, 0));
        QTest::mouseRelease(w.Spliter, Qt::LeftButton, {}, grip + QPoint(5000, 0));
        w.resize(700, w.height());
        QTRY_COMPARE(w.MfrList->width(), 350);
    }

    void smallIcons() {
        const QImage mark = platform::SmallIconPixmap(platform::IconRowMark, QPalette()).toImage();
        QCOMPARE(mark.size(), QSize(10, 10));
        QCOMPARE(mark.pixelColor(0, 0).alpha(), 0);

        // The sort marks stand out on a light header and on a dark one alike (a contrast of at least 3:1
        // between the mark's pixels and the header's face), and point the right way: the up mark is
        // widest at its bottom, the down mark at its top.
        auto luminance = [](QColor c) {
            auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        for (const auto& [face, text] : {std::pair{QColor(240, 240, 240), QColor(Qt::black)},
                                         std::pair{QColor(53, 53, 53), QColor(Qt::white)}}) {
            QPalette palette;
            palette.setColor(QPalette::Button, face);
            palette.setColor(QPalette::ButtonText, text);
            for (auto icon : {platform::IconSortUp, platform::IconSortDown}) {
                QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
                image.fill(face);
                {
                    QPainter p(&image);
                    p.drawPixmap(0, 0, platform::SmallIconPixmap(icon, palette));
                }
                std::vector<int> widths;
                double strongest = 1;
                for (int y = 0; y < 10; ++y) {
                    int width = 0;
                    for (int x = 0; x < 10; ++x) {
                        const double a = luminance(image.pixelColor(x, y)) + 0.05, b = luminance(face) + 0.05;
                        const double contrast = std::max(a, b) / std::min(a, b);
                        strongest = std::max(strongest, contrast);
                        if (contrast >= 3) ++width;
                    }
                    if (width > 0) widths.push_back(width);
                }
                QVERIFY2(strongest >= 3 && widths.size() >= 5, qPrintable(face.name()));
                QVERIFY(icon == platform::IconSortUp ? widths.back() > widths.front() + 4
                                                     : widths.front() > widths.back() + 4);
            }
        }
    }
};

QTEST_MAIN(DeviceListTest)
#include "DeviceListTest.moc"
