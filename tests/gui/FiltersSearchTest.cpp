// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware filter boxes with their cascade, and the name search typed into the search box.
#include "support/WindowFixture.h"

#include <QAccessible>

using guitest::Positions;
using guitest::SmallCatalogue;
using guitest::WindowFixture;

namespace {

// Whether a visible button of that name lies in the accessibility tree under iface.
bool HasAccessibleButton(QAccessibleInterface* iface, const QString& name) {
    // A null interface ends that branch with false, so the loop below can pass each child(i)
    // straight in without checking it first.
    if (!iface) return false;
    // A button counts only while it is not invisible, so a hidden offer with the same name does
    // not satisfy the screen-reader check in closestSearchIsOfferedAndTaken.
    if (iface->role() == QAccessible::Button && iface->text(QAccessible::Name) == name &&
        !iface->state().invisible)
        return true;
    // Depth-first over the whole subtree, returning on the first match.
    for (int i = 0; i < iface->childCount(); ++i)
        if (HasAccessibleButton(iface->child(i), name)) return true;
    return false;
}

} // namespace

// Every test function apart from the _data ones builds its own WindowFixture and shows it before
// acting, so no window state carries from one test to the next.
class FiltersSearchTest : public QObject {
    Q_OBJECT
private slots:
    // Box positions of the small catalogue: Adapter 0 ADP-One, 1 ADP-Two, 2 All; DB 0 SB-11, 1 SB-21,
    // 2 SB-22, 3 SB-93 (adapter 9, not in the table), 4 All; PackageSelect 0 DIP8, 1 SOIC8, 2 PLCC32, 3 All.
    void cascade_data() {
        // Columns: the three box positions to start from, which box is chosen (tag 1 Adapter, 2
        // DB, 3 PackageSelect, matching boxes[tag - 1]), the index chosen in it, the positions
        // expected afterwards and the part column expected.
        QTest::addColumn<Positions>("start");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<Positions>("after");
        QTest::addColumn<QStringList>("parts");
        // From all three on All {2, 4, 3}, choosing ADP-Two leaves board and package on All and
        // lists its two parts.
        QTest::newRow("adapter") << Positions{2, 4, 3} << 1 << 1 << Positions{1, 4, 3}
                                 << QStringList({"AT29C010", "PIC16F84"});
        QTest::newRow("adapter resets board and package")
            << Positions{0, 0, 0} << 1 << 1 << Positions{1, 4, 3} << QStringList({"AT29C010", "PIC16F84"});
        QTest::newRow("All in adapter")
            << Positions{1, 2, 1} << 1 << 2 << Positions{2, 4, 3}
            << QStringList({"AT28C256", "AT29C010", "PIC16F84", "24LC256", "TI1234"});
        QTest::newRow("board sets its adapter")
            << Positions{2, 4, 3} << 2 << 1 << Positions{1, 1, 3} << QStringList({"PIC16F84"});
        // SB-93 belongs to adapter 9, which has no entry, so the adapter box is expected at -1 (no
        // selection) while the board stays on SB-93.
        QTest::newRow("board of a missing adapter")
            << Positions{0, 4, 3} << 2 << 3 << Positions{-1, 3, 3} << QStringList({"TI1234"});
        // Choosing SB-11 moves the adapter to ADP-One and the package from SOIC8 back to All (3).
        QTest::newRow("board resets package")
            << Positions{2, 4, 1} << 2 << 0 << Positions{0, 0, 3} << QStringList({"AT28C256"});
        // Board All keeps adapter 1 and package PLCC32, so only the part matching both remains.
        QTest::newRow("All in board")
            << Positions{1, 2, 2} << 2 << 4 << Positions{1, 4, 2} << QStringList({"AT29C010"});
        // A package choice leaves the adapter at 1 but sends the board from SB-22 (2) to All (4).
        QTest::newRow("package keeps adapter")
            << Positions{1, 2, 3} << 3 << 1 << Positions{1, 4, 1} << QStringList({"PIC16F84"});
        QTest::newRow("All in package")
            << Positions{0, 0, 0} << 3 << 3 << Positions{0, 4, 3} << QStringList({"AT28C256", "24LC256"});
    }
    void cascade() {
        QFETCH(Positions, start);
        QFETCH(int, tag);
        QFETCH(int, chosen);
        QFETCH(Positions, after);
        QFETCH(QStringList, parts);
        WindowFixture f(SmallCatalogue());
        f.Show();
        // Boxes set by the program run no cascade, so these three calls land exactly on the start
        // positions; only f.Choose below is expected to cascade.
        f.W().Adapter->setCurrentIndex(start.Adapter);
        f.W().DB->setCurrentIndex(start.DB);
        f.W().PackageSelect->setCurrentIndex(start.Package);
        // The order matches the tag numbering used in the data rows.
        QComboBox* boxes[] = {f.W().Adapter, f.W().DB, f.W().PackageSelect};
        f.Choose(boxes[tag - 1], chosen);
        QCOMPARE(guitest::BoxPositions(f.W()), after);
        // The part column is compared as a list, so row order matters as well as content.
        QCOMPARE(f.Column(1), parts);
    }

    void boxesSetByTheProgramRunNoCascade() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        f.W().PackageSelect->setCurrentIndex(1);
        f.W().Adapter->setCurrentIndex(0);
        // Had the adapter change cascaded, the package would have gone back to All as in the row
        // "adapter resets board and package".
        QCOMPARE(f.W().PackageSelect->currentIndex(), 1);
        // Five is the whole small catalogue, the same five parts searchText_data lists as all.
        QCOMPARE(f.RowCount(), 5); // nothing rebuilt until a handler runs
    }

    void searchText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("orMode");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("status");
        const QStringList all{"AT28C256", "AT29C010", "PIC16F84", "24LC256", "TI1234"};
        // Empty text and text of spaces only both list every part with the full counts.
        QTest::newRow("empty") << "" << false << all << "3 Mfr., 5 Parts Found.";
        QTest::newRow("spaces only") << "   " << false << all << "3 Mfr., 5 Parts Found.";
        // The status counts the distinct manufacturers among the listed rows: here one
        // manufacturer, two parts.
        QTest::newRow("manufacturer word")
            << "at" << false << QStringList({"AT28C256", "AT29C010"}) << "1 Mfr., 2 Parts Found.";
        QTest::newRow("part word") << "c256" << false << QStringList({"AT28C256", "24LC256"})
                                   << "2 Mfr., 2 Parts Found.";
        QTest::newRow("first occurrence only")
            << "ti" << false << QStringList({"TI1234"}) << "1 Mfr., 1 Parts Found.";
        // And mode needs every word: "256" and "28" together match only AT28C256.
        QTest::newRow("and") << "256 28" << false << QStringList({"AT28C256"}) << "1 Mfr., 1 Parts Found.";
        // Or mode needs any word, so 24LC256 joins through "256" alone.
        QTest::newRow("or") << "256 28" << true << QStringList({"AT28C256", "24LC256"})
                            << "2 Mfr., 2 Parts Found.";
        QTest::newRow("two manufacturer words")
            << "micro atmel" << false << QStringList({"AT28C256", "AT29C010", "PIC16F84", "24LC256"})
            << "2 Mfr., 4 Parts Found.";
        // No match gives an empty list and zero in both counts.
        QTest::newRow("nothing") << "zzz" << false << QStringList() << "0 Mfr., 0 Parts Found.";
    }
    void searchText() {
        QFETCH(QString, text);
        QFETCH(bool, orMode);
        QFETCH(QStringList, parts);
        QFETCH(QString, status);
        WindowFixture f(SmallCatalogue());
        f.Show();
        // And is the checked mode at start, so only Or rows need the switch, made before typing.
        if (orMode) f.W().mOr->trigger();
        // Text is typed key by key, as a user would, and the search follows the typing.
        QTest::keyClicks(f.W().Part, text);
        QCOMPARE(f.Column(1), parts);
        QCOMPARE(f.W().StatusText(), status);
        // Print preview and both output controls are expected enabled exactly when the list has
        // rows.
        const bool any = !parts.isEmpty();
        QCOMPARE(f.W().PrnPreview->isEnabled(), any);
        QCOMPARE(f.W().sbOutputTxt->isEnabled(), any);
        QCOMPARE(f.W().mOutputTxt->isEnabled(), any);
    }

    void modeSwitchRerunsOnlyForSeveralWords() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        QVERIFY(f.W().mAnd->isChecked());
        QTest::keyClicks(f.W().Part, "256 28");
        QCOMPARE(f.RowCount(), 1);
        f.W().mOr->trigger();
        QVERIFY(f.W().mOr->isChecked() && !f.W().mAnd->isChecked());
        QCOMPARE(f.RowCount(), 2);

        // Picking the checked item again runs nothing: a search would rewrite the status text.
        f.W().SearchResult->findChild<QLabel*>()->setText("sentinel");
        f.W().mOr->trigger();
        QCOMPARE(f.W().StatusText(), QStringLiteral("sentinel"));
        QVERIFY(f.W().mOr->isChecked());

        // One word: the mode changes, no search runs.
        f.W().Part->setText("256");
        f.W().SearchResult->findChild<QLabel*>()->setText("sentinel");
        f.W().mAnd->trigger();
        QVERIFY(f.W().mAnd->isChecked());
        QCOMPARE(f.W().StatusText(), QStringLiteral("sentinel"));
    }

    void andOrButtonPopsTheMenuAtItsPoint() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        QTest::mouseClick(f.W().sbAndOr, Qt::LeftButton);
        QVERIFY(f.W().popAndOr->isVisible());
        // The popup is expected at the button's position within Panel2 shifted 64 left and 16
        // down, mapped to screen coordinates.
        const QPoint expected = f.W().Panel2->mapToGlobal(f.W().sbAndOr->pos() + QPoint(-64, 16));
        QCOMPARE(f.W().popAndOr->pos(), expected);
        // Closed before the remaining checks so the popup does not stay open.
        f.W().popAndOr->close();
        QCOMPARE(f.W().popAndOr->actions(), QList<QAction*>({f.W().mAnd, f.W().mOr}));
        QCOMPARE(f.W().mAnd->text(), QStringLiteral("And method to filter the input text"));
        QCOMPARE(f.W().mOr->text(), QStringLiteral("Or method to filter the input text"));
    }

    void adapterSenderResetsTheBoard() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        f.W().DB->setCurrentIndex(1);
        // Called directly with Adapter as sender, FilterChange resets the board to All (4); with
        // Part as sender, below, the board stays at 1.
        f.W().FilterChange(f.W().Adapter);
        QCOMPARE(f.W().DB->currentIndex(), 4);
        f.W().DB->setCurrentIndex(1);
        f.W().FilterChange(f.W().Part);
        QCOMPARE(f.W().DB->currentIndex(), 1);
    }

    void accentedLettersKeepTheirCase() {
        chip::ChipWriter w;
        // Catalogue text is read as Windows-1252, so this byte comes back as É in the manufacturer
        // list.
        w.Mfr("\xC9lan Micro"); // Élan in Windows-1252
        w.Device({.Part = "\xE9x1"});
        w.Device({.Part = "EX2"});
        WindowFixture f(w);
        f.Show();
        QCOMPARE(f.MfrEntries(), QStringList({QString::fromUtf8("Élan Micro")}));
        // Lowercase é finds only éx1, while capital É is expected to list both éx1 and EX2.
        f.W().Part->setText(QString::fromUtf8("é"));
        QCOMPARE(f.Column(1), QStringList({QString::fromUtf8("éx1")}));
        f.W().Part->setText(QString::fromUtf8("É"));
        QCOMPARE(f.Column(1), QStringList({QString::fromUtf8("éx1"), "EX2"}));
    }

    // A typed character that Windows-1252 cannot hold matches nothing: not the '?' it has no byte for,
    // not every device; in Or mode the other words still find theirs. The closer search cuts before it
    // and names the word with the replacement character.
    void charactersTheCatalogueCannotHoldFindNothing() {
        chip::ChipWriter w;
        // Literal '?' characters in the catalogue would be matched if a typed character that
        // cannot be held were turned into '?'.
        w.Mfr("?Tech");
        w.Device({.Part = "AT?1"});
        w.Device({.Part = "AT5"});
        WindowFixture f(w);
        f.Show();
        TformDeviceSelect& t = f.W();
        // U+0100 has no Windows-1252 byte.
        const QString a = QString::fromUtf8("\u0100");
        // It is tried inside a part word, alone and before a manufacturer word, and a character
        // outside the Basic Multilingual Plane is tried too; each must find nothing.
        for (const QString& text :
             {QStringLiteral("AT") + a, a, a + QStringLiteral("tech"), QString::fromUtf8("\U0001F600")}) {
            t.Part->setText(text);
            QCOMPARE(f.RowCount(), 0);
            QCOMPARE(t.StatusText(), QStringLiteral("0 Mfr., 0 Parts Found."));
        }
        // A typed '?' that the code page can hold still matches the literal '?' in AT?1.
        t.Part->setText(QStringLiteral("AT?"));
        QCOMPARE(f.Column(1), QStringList({"AT?1"}));
        t.mOr->trigger();
        // In Or mode the unholdable word finds nothing, but AT5 is still found.
        t.Part->setText(a + QStringLiteral(" AT5"));
        QCOMPARE(f.Column(1), QStringList({"AT5"}));

        t.mAnd->trigger();
        t.Part->setText(QStringLiteral("AT?1") + a);
        QCOMPARE(f.RowCount(), 0);
        // QTRY_VERIFY polls until the condition holds or its timeout passes.
        QTRY_VERIFY(t.ClosestOffer->isVisible());
        // The message shows the word as typed, with U+FFFD in place of the character, while the
        // offer searches only the part before it.
        QCOMPARE(t.ClosestWords->text(), QString::fromUtf8("No part number contains \"AT?1\uFFFD\"."));
        QCOMPARE(t.ClosestSearch->text(), QStringLiteral("Search \"AT?1\" (1 part)"));
    }

    // A marking that finds nothing offers the closer search in the empty list; Tab reaches the offer and
    // Enter takes it, which searches as typing does. Nothing is offered while the list has rows or when no
    // word can be cut.
    void closestSearchIsOfferedAndTaken() {
        WindowFixture f(SmallCatalogue());
        f.Show();
        TformDeviceSelect& w = f.W();
        // A full marking with a suffix matches no part number; the offer cuts it to AT28C256,
        // which matches one part.
        QTest::keyClicks(w.Part, "AT28C256-15PU");
        QCOMPARE(f.RowCount(), 0);
        QCOMPARE(w.StatusText(), QStringLiteral("0 Mfr., 0 Parts Found."));
        QTRY_VERIFY(w.ClosestOffer->isVisible());
        QCOMPARE(w.ClosestWords->text(), QStringLiteral("No part number contains \"AT28C256-15PU\"."));
        QCOMPARE(w.ClosestSearch->text(), QStringLiteral("Search \"AT28C256\" (1 part)"));
        // The button's accessible name must equal its visible text so a screen reader announces
        // what is shown.
        QCOMPARE(w.ClosestSearch->accessibleName(), w.ClosestSearch->text());
        QVERIFY2(HasAccessibleButton(QAccessible::queryAccessibleInterface(&w), w.ClosestSearch->text()),
                 "a screen reader finds the offer as a button named by its text");
        // The offer must sit inside the list's visible viewport, not below it.
        QVERIFY(w.ClosestOffer->geometry().bottom() < w.DeviceList->viewport()->height());

        w.DeviceList->setFocus();
        // Tab from the empty list must move focus to the offer button, and Return must take it.
        QTest::keyClick(w.DeviceList, Qt::Key_Tab);
        QTRY_VERIFY(w.ClosestSearch->hasFocus());
        QTest::keyClick(w.ClosestSearch, Qt::Key_Return);
        // Taking the offer puts the cut word into the search box, then searches as typing would.
        QTRY_COMPARE(w.Part->text(), QStringLiteral("AT28C256"));
        QCOMPARE(f.Column(1), QStringList({"AT28C256"}));
        // Once the list has rows, the offer hides.
        QVERIFY(!w.ClosestOffer->isVisible());

        // Two markings in Or mode: both words cut, named in the order typed.
        w.Part->clear();
        w.mOr->trigger();
        QTest::keyClicks(w.Part, "PIC16F84A-04 AT29C010-90");
        QCOMPARE(f.RowCount(), 0);
        QCOMPARE(w.ClosestWords->text(),
                 QStringLiteral("No part number contains \"PIC16F84A-04\" or \"AT29C010-90\"."));
        // The cut words are joined with a space in the order typed, and the count is of parts
        // found: two here.
        QCOMPARE(w.ClosestSearch->text(), QStringLiteral("Search \"PIC16F84 AT29C010\" (2 parts)"));
        // A mouse click takes the offer as Return does.
        QTest::mouseClick(w.ClosestSearch, Qt::LeftButton);
        QCOMPARE(f.RowCount(), 2);

        // QQQZZZ has no word that can be cut, and AT2 already lists rows; neither may show the
        // offer.
        for (const char* text : {"QQQZZZ", "AT2"}) {
            w.Part->clear();
            QTest::keyClicks(w.Part, text);
            QVERIFY2(!w.ClosestOffer->isVisible(), text);
        }
    }
};

// QTEST_MAIN supplies main(), which runs every test slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(FiltersSearchTest)
#include "FiltersSearchTest.moc"
