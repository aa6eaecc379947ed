// SPDX-License-Identifier: GPL-3.0-or-later
// A long seeded run of user actions against the real main window: typing and erasing in the search box,
// the three filter boxes, header clicks, row clicks and arrow keys, clearing the selection, the popup's
// assign commands, manufacturer clicks, And/Or, the print preview (with actions while it is open), Device
// Help and a cancelled close. After every action the window must agree with the core's search over its
// own box positions, search text and mode, and the "Selected:" display with a model of its rules that the
// test keeps itself.
//
// The catalogue is fixed; the actions follow the seed alone, so a seed replays its run exactly. A failure
// names the seed, the action number and the last actions. Environment:
//   SOAK_SEED=S      another seed (default 5); SOAK_SEED=random draws one and prints it
//   SOAK_ACTIONS=N   another number of actions (default 2000)
// e.g. SOAK_SEED=17 SOAK_ACTIONS=50000 build/SoakTest
//
// Seed 5 is the default because of what it found: at action 875 a Tab from the package box into the
// manufacturer list, just after a search, selected the first manufacturer's first row. The window jumped
// whenever the list's current entry changed, and a list makes an entry current by itself when the focus
// enters it without one; now only keys that move through the list jump.
#include "core/browser/DeviceBrowser.h"
#include "gui/help/HelpEngine.h"
#include "gui/output/DeviceRpt.h"
#include "gui/platform/Text.h"
#include "gui/report/ReportPreview.h"
#include "support/WindowFixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <deque>
#include <random>

using guitest::WindowFixture;
using platform::FromWin1252;

namespace {

constexpr uint32_t DefaultSeed = 5;
constexpr int DefaultActions = 2000;

// The catalogue and the texts that typing draws its characters from.
struct SoakData {
    chip::ChipWriter Writer;
    QStringList Texts;
};

// About 400 devices of 13 manufacturers. Names share word starts ("Micro", "Mic", "Alt", "Ti"), one is longer
// than the 32 characters of a key, one starts with a Windows-1252 letter, two records share the name "Zeta".
// Adapter 9 and board 3 of it are missing from the tables, adapter 255 and package 0xFFFF filter nothing,
// board 1 exists under three adapters; some names are longer than their boxes cut them to. Some devices are
// written two or three times over, one has no packages, one a package id that no record has, one a type
// beyond the type table (its row reports that once, through a message box).
SoakData SoakCatalogue() {
    std::mt19937 rng(7); // the catalogue stays the same whatever the run's seed
    auto below = [&rng](size_t n) { return size_t(rng() % n); };
    SoakData s;
    chip::ChipWriter& w = s.Writer;
    w.Version("SOAK 3.1");
    w.Adapter(1, "ADP-Standard").Adapter(2, "ADP-PLCC").Adapter(3, "ADP-TSOP").Adapter(4, "ADP-QFP");
    w.Adapter(255, "ADP-Any").Adapter(5, "ADP-Wide " + std::string(140, 'W'));
    w.Board(1, 1, "SB-1").Board(2, 1, "SB-1 PLCC").Board(3, 1, "SB-1 TSOP").Board(2, 2, "SB-2 PLCC");
    w.Board(4, 3, "SB-QFP " + std::string(130, 'Q')).Board(9, 3, "SB-93").Board(5, 4, "SB-Wide");
    const std::vector<uint16_t> packageIds = {10, 11, 20, 21, 30, 31, 40, 50, 0xFFFF, 60};
    const char* packageNames[] = {"DIP8",   "DIP28",  "SOIC8",  "SOIC16", "PLCC32",
                                  "PLCC44", "TSOP48", "QFP100", "ANY"};
    for (size_t i = 0; i + 1 < packageIds.size(); ++i)
        w.Package(packageIds[i], packageNames[i]);
    w.Package(60, "BGA" + std::string(150, '9'));
    w.Converter(1, "CNV-PLCC32-DIP32").Converter(2, "CNV-TSOP48-DIP48").Converter(3, "CNV-SOIC8");
    w.Type("EPROM").Type("Flash").Type("EEPROM").Type("MCU").Type("PLD");

    const std::vector<std::string> makers = {"Micro Devices",
                                             "Microchip",
                                             "Micron Memory",
                                             "Mic Semi",
                                             "Altair",
                                             "Alt Logic",
                                             "Quorvel Flash Semiconductor Corporation of Tallinn",
                                             "\xC9lan Micro",
                                             "Zeta",
                                             "Nexa",
                                             "Zeta",
                                             "Ti Semi",
                                             "Tiny Ti"};
    const std::vector<std::string> families = {"AT28C", "27C",  "29F0", "24LC", "PIC16F", "PIC18F", "GAL22V",
                                               "W25Q",  "EPM7", "XC95", "m27c", "s29gl",  "MX\xB5", "\x80X-"};
    const char* numbers[] = {"16", "32", "64", "128", "256", "512", "010", "020", "040", "1024"};
    const char* suffixes[] = {"", "", "-12", "-15", "PC", "JC", "A", "b"};
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> adapterBoards = {
        {1, {0, 1}}, {2, {0, 1, 2}}, {3, {1, 7}}, {4, {3}}, {5, {4}}, {9, {3}}, {255, {0}}};

    auto randomDevice = [&](const std::string& part) {
        const auto& [adapter, boards] = adapterBoards[below(adapterBoards.size())];
        chip::DeviceSpec d{.Part = part, .AdapterId = adapter, .BoardId = boards[below(boards.size())]};
        for (size_t n = 1 + below(3); n-- > 0;)
            d.Packages.push_back(packageIds[below(packageIds.size())]);
        for (size_t n = below(3); n-- > 0;)
            d.Converters.push_back(uint16_t(1 + below(3)));
        d.TypeIndex = uint16_t(below(5));
        d.Level = below(20) == 0 ? 255 : uint8_t(below(13));
        d.HelpContext = below(5) < 3 ? uint16_t(1 + below(60000)) : 0;
        return d;
    };
    for (size_t m = 0; m < makers.size(); ++m) {
        w.Mfr(makers[m]);
        s.Texts << FromWin1252(makers[m]);
        for (size_t n = 15 + below(30); n-- > 0;) {
            const std::string part =
                families[below(families.size())] + numbers[below(std::size(numbers))] + suffixes[below(8)];
            const chip::DeviceSpec d = randomDevice(part);
            for (size_t copies = below(12) == 0 ? 2 + below(2) : 1; copies-- > 0;)
                w.Device(d);
            s.Texts << FromWin1252(part);
        }
        if (m == 2) {
            w.Device(
                {.Part = "LONGPART-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ", .AdapterId = 1, .HelpContext = 9});
            w.Device({.Part = "27C 256", .AdapterId = 2, .BoardId = 2, .Packages = {30}, .HelpContext = 11});
            w.Device({.Part = "NOPKG24", .AdapterId = 1, .BoardId = 1, .Level = 3});
            w.Device({.Part = "ODDPKG28", .AdapterId = 2, .Packages = {999, 20}, .HelpContext = 12});
            s.Texts << "LONGPART-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                    << "27C 256"
                    << "NOPKG24"
                    << "ODDPKG28";
        }
        if (m == 9) {
            w.Device({.Part = "BADTYPE1", .AdapterId = 3, .BoardId = 1, .Packages = {40}, .TypeIndex = 9});
            s.Texts << "BADTYPE1";
        }
    }
    return s;
}

class HelpRecorder : public platform::HelpEngine {
public:
    HelpRecorder() { platform::SetHelpEngine(this); }
    ~HelpRecorder() override { platform::SetHelpEngine(nullptr); }
    void ShowContext(const QString&, uint32_t context, QWidget*) override {
        Contexts.push_back(int(context));
    }
    void ShowKeywordSearch(const QString&, QWidget*) override { Contexts.push_back(0); }
    std::vector<int> Contexts;
};

// What "Selected:" must show, kept by the rules: a new selected row is described as the row stands at that
// moment; a sort takes the selection along with its device, to the row the device moved to; selecting the
// described position again changes nothing; a search clears the selection and the description.
struct Display {
    bool Shown = false;
    int Index = -1;
    QString Name;
    int HelpContext = 0;
    bool EverShown = false; // the assign items stay enabled, as the form makes them, until a first selection
};

// What an action leads the test to expect of the selection.
struct Outcome {
    enum class Selection { Kept, Row, AsTheViewMoved, Device };
    Selection Sel = Selection::Kept;
    int Row = -1;
    chip::DeviceRef Device; // Selection::Device: the device whose row stays selected
    bool Searched = false;  // a search ran, which clears the selection
    std::optional<chip::FilterPositions> Boxes;
    std::optional<QString> Text;
};

// The offscreen platform says at every popup that it cannot grab the keyboard or raise a window; thousands
// of those lines would bury the run's own report (and Qt Test stops printing after 2,000 warnings).
QtMessageHandler testHandler = nullptr;
void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support"))) return;
    testHandler(type, context, text);
}

bool OnLastItem(const QComboBox* box) {
    return box->currentIndex() >= 0 && box->currentIndex() == box->count() - 1;
}

QString Quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

class Soak {
public:
    Soak(WindowFixture& f, TQRListForm& report, const QStringList& texts, uint32_t seed, int actions)
        : f_(f), w_(f.W()), report_(report), texts_(texts), rng_(seed), seed_(seed), total_(actions),
          ref_(w_.Catalogue()), plain_(w_.Catalogue(), false) {
        for (const QString& t : texts_)
            for (QChar c : t)
                if (!pool_.contains(c)) pool_ += c;
        direction_.fill(-1);
        glyph_.fill(-1);
    }

    // Runs the actions; empty when every check held, else what failed and where.
    QString Run() {
        QString failure = Check(Outcome{});
        while (failure.isEmpty() && done_ < total_)
            failure = Step(false);
        return failure;
    }
    int Done() const { return done_; }

private:
    size_t Below(size_t n) { return size_t(rng_() % n); }
    int Rows() { return f_.RowCount(); }
    int SelectedRow() const { return w_.SelectedRow(); }
    chip::FilterPositions Positions() const {
        return {w_.Adapter->currentIndex(), w_.DB->currentIndex(), w_.PackageSelect->currentIndex()};
    }

    void Log(const QString& what) {
        log_.push_back(QStringLiteral("#%1 %2").arg(done_).arg(what));
        if (log_.size() > 12) log_.pop_front();
    }
    QString Failure(const QString& what) const {
        QString text =
            QStringLiteral("seed %1, action %2 of %3: %4\nlast actions (SOAK_SEED=%1 replays them):")
                .arg(seed_)
                .arg(done_)
                .arg(total_)
                .arg(what);
        for (const QString& line : log_)
            text += QStringLiteral("\n  ") + line;
        return text;
    }

    QString Step(bool inPreview) {
        ++done_;
        Outcome o;
        QString failure = Act(inPreview, o);
        QCoreApplication::processEvents();
        if (failure.isEmpty()) failure = Check(o);
        if (failure.isEmpty() && QTest::currentTestFailed()) failure = Failure("the model tester objected");
        return failure;
    }

    // --- actions -------------------------------------------------------------------------------------------

    enum class Kind {
        Type,
        Erase,
        Box,
        Header,
        Click,
        Keys,
        Clear,
        Assign,
        Maker,
        AndOr,
        Preview,
        Help,
        Tab,
        Away,
        Close,
        Closest
    };

    Kind Draw() {
        struct Weighted {
            Kind K;
            int Weight;
        };
        // Long texts rarely find anything: erase more while the text is long or finds nothing.
        const int erase = w_.Part->text().size() > 16 || Rows() == 0 ? 40 : 12;
        const Weighted table[] = {{Kind::Type, 28},   {Kind::Erase, erase},
                                  {Kind::Box, 8},     {Kind::Header, 8},
                                  {Kind::Click, 12},  {Kind::Keys, 3},
                                  {Kind::Clear, 4},   {Kind::Assign, 10},
                                  {Kind::Maker, 7},   {Kind::AndOr, 4},
                                  {Kind::Preview, 3}, {Kind::Help, 1},
                                  {Kind::Tab, 2},     {Kind::Away, 1},
                                  {Kind::Close, 1},   {Kind::Closest, w_.ClosestOffer->isVisible() ? 20 : 0}};
        int total = 0;
        for (const Weighted& k : table)
            total += k.Weight;
        int at = int(Below(size_t(total)));
        for (const Weighted& k : table) {
            if (at < k.Weight) return k.K;
            at -= k.Weight;
        }
        return Kind::Type;
    }

    QString Act(bool inPreview, Outcome& o) {
        switch (Draw()) {
        case Kind::Type:
            return TypeCharacter(o);
        case Kind::Erase:
            return Erase(o);
        case Kind::Box:
            return ChooseInBox(o);
        case Kind::Header:
            return ClickHeader(o);
        case Kind::Click:
            return ClickRow(o);
        case Kind::Keys:
            return ArrowKey(o);
        case Kind::Clear:
            return ClearSelection(o);
        case Kind::Assign:
            return Assign(o);
        case Kind::Maker:
            return ClickManufacturer(o);
        case Kind::AndOr:
            return SwitchAndOr(o);
        case Kind::Preview:
            return OpenPreview(inPreview, o);
        case Kind::Help:
            return DeviceHelp(o);
        case Kind::Tab:
            return TabKey(o);
        case Kind::Away:
            return SwitchAway(o);
        case Kind::Close:
            return CancelClose(o);
        case Kind::Closest:
            return TakeClosest(o);
        }
        return {};
    }

    // Characters come in runs taken from the catalogue's texts (so that searches find something), now and
    // then a single character of theirs or a blank.
    QString NextRun() {
        const size_t kind = Below(20);
        if (kind < 3) return QStringLiteral(" ");
        if (kind < 7) return QString(pool_[qsizetype(Below(size_t(pool_.size())))]);
        const QString& text = texts_[qsizetype(Below(size_t(texts_.size())))];
        const qsizetype from = qsizetype(Below(size_t(text.size())));
        QString run = text.mid(from, qsizetype(1 + Below(6)));
        if (Below(3) == 0) run = run.toLower();
        const QString typed = w_.Part->text();
        if (!typed.isEmpty() && !typed.endsWith(QLatin1Char(' ')) && Below(2) == 0)
            run.prepend(QLatin1Char(' '));
        return run;
    }

    // A key press that carries the character, as a keyboard layout delivers it (QTest's own typing knows
    // Latin-1 only).
    static void KeyIn(QWidget* widget, QChar c) {
        const int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }

    void FocusPart() {
        w_.Part->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w_.Part, Qt::Key_End);
    }

    QString TypeCharacter(Outcome& o) {
        if (plan_.isEmpty()) plan_ = NextRun();
        const QChar c = plan_.front();
        plan_.remove(0, 1);
        FocusPart();
        const QString before = w_.Part->text();
        KeyIn(w_.Part, c);
        Log(QStringLiteral("type '%1' -> %2").arg(c).arg(Quoted(w_.Part->text())));
        o.Searched = true;
        o.Text = before + c;
        return {};
    }

    QString Erase(Outcome& o) {
        FocusPart();
        const QString before = w_.Part->text();
        plan_.clear();
        if (Below(5) == 0) {
            QTest::keyClick(w_.Part, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w_.Part, Qt::Key_Backspace);
            o.Text = QString();
        } else {
            QTest::keyClick(w_.Part, Qt::Key_Backspace);
            o.Text = before.left(before.size() - 1);
        }
        Log(QStringLiteral("erase -> %1").arg(Quoted(w_.Part->text())));
        o.Searched = !before.isEmpty();
        return {};
    }

    // A click on the offered closer search: its text goes into the search box and is searched.
    QString TakeClosest(Outcome& o) {
        const QString label = w_.ClosestSearch->text();
        const QString text = label.section(QLatin1Char('"'), 1, -2);
        plan_.clear();
        QTest::mouseClick(w_.ClosestSearch, Qt::LeftButton);
        o.Text = text;
        o.Searched = true;
        Log(QStringLiteral("take %1").arg(Quoted(label)));
        return {};
    }

    QString ChooseInBox(Outcome& o) {
        QComboBox* boxes[] = {w_.Adapter, w_.DB, w_.PackageSelect};
        QComboBox* box = boxes[Below(3)];
        const int index = Below(3) == 0 ? box->count() - 1 : int(Below(size_t(box->count())));
        // The cascade: an adapter puts board and package back to "All", a package the board, a board its
        // adapter (none when that is not in the table) and the package.
        const chip::Catalogue& cat = w_.Catalogue();
        chip::FilterPositions p = Positions();
        const chip::FilterPositions all = chip::AllPositions(cat);
        if (box == w_.Adapter) p = {index, all.DB, all.PackageSelect};
        if (box == w_.PackageSelect) p = {p.Adapter, all.DB, index};
        if (box == w_.DB) {
            p.DB = index;
            if (index < all.DB)
                p = {cat.AdapterIndexOf(cat.Board(size_t(index)).AdapterId()), index, all.PackageSelect};
        }
        box->setFocus(Qt::MouseFocusReason);
        f_.Choose(box, index);
        Log(QStringLiteral("choose %1 in %2").arg(index).arg(box->objectName()));
        o.Searched = true;
        o.Boxes = p;
        return {};
    }

    QString ClickHeader(Outcome& o) {
        const int column = int(Below(chip::ColumnCount));
        const bool sorts = !(column == chip::ColAdapter && !OnLastItem(w_.Adapter)) &&
                           !(column == chip::ColBoard && !OnLastItem(w_.DB));
        QHeaderView* header = w_.DeviceList->horizontalHeader();
        const int x = header->sectionViewportPosition(column);
        // A section scrolled out of sight is clicked after the user has scrolled to it.
        if (x < 0 || x + 10 > header->viewport()->width())
            w_.DeviceList->scrollTo(f_.Model().index(0, column));
        const int at = header->sectionViewportPosition(column);
        const chip::DeviceRefList before = w_.Browser()->Found.FoundList;
        const int selected = SelectedRow();
        if (at >= 0 && at + 10 <= header->viewport()->width())
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(at + 5, header->height() / 2));
        else
            emit header->sectionClicked(column);
        Log(QStringLiteral("header %1%2").arg(column).arg(sorts ? "" : " (does not sort)"));
        glyph_.fill(-1);
        if (sorts) {
            int& d = direction_[size_t(column)];
            sortCheck_ = SortCheck{column, d, before};
            sorted_ = true;
            glyph_[size_t(column)] = d < 0 ? 1 : 2;
            d = -d;
            if (selected >= 0) {
                o.Sel = Outcome::Selection::Device;
                o.Device = before[size_t(selected)];
            }
        }
        return {};
    }

    // A click on a row (or its selection as a click makes it), now and then with the right button, which
    // selects the row as well and opens the popup.
    QString ClickRow(Outcome& o) {
        if (Rows() == 0) return ClearSelection(o);
        const int row = int(Below(size_t(Rows())));
        const QModelIndex index = f_.Model().index(row, 0);
        w_.DeviceList->scrollTo(index);
        const QPoint at = w_.DeviceList->visualRect(index).center();
        const size_t how = Below(8);
        o.Sel = Outcome::Selection::Row;
        o.Row = row;
        if (how == 0) {
            f_.Select(row);
            Log(QStringLiteral("select row %1").arg(row));
            return {};
        }
        if (how > 2) {
            QTest::mouseClick(w_.DeviceList->viewport(), Qt::LeftButton, {}, at);
            Log(QStringLiteral("click row %1").arg(row));
            return {};
        }
        QTest::mouseClick(w_.DeviceList->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w_.DeviceList->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(w_.DeviceList->viewport(), &menu);
        Log(QStringLiteral("right-click row %1").arg(row));
        if (!w_.Popup->isVisible()) return Failure("the popup did not open on a right click");
        QString failure = PopupCaptions(row);
        w_.Popup->close();
        return failure;
    }

    // The captions describe the entry at the selected position now, even after a sort.
    QString PopupCaptions(int row) {
        const QString vender = QStringLiteral("Assign \"%1\" to Device Name Search").arg(f_.Cell(row, 0));
        const QString part = QStringLiteral("Assign \"%1\" to Device Name Search").arg(f_.Cell(row, 1));
        if (w_.fillVender->text() != vender || w_.fillPartNumber->text() != part)
            return Failure(QStringLiteral("popup captions %1 / %2 for row %3 (%4 %5)")
                               .arg(w_.fillVender->text(), w_.fillPartNumber->text())
                               .arg(row)
                               .arg(f_.Cell(row, 0), f_.Cell(row, 1)));
        return {};
    }

    QString ArrowKey(Outcome& o) {
        const bool down = Below(3) != 0;
        w_.DeviceList->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w_.DeviceList, down ? Qt::Key_Down : Qt::Key_Up);
        Log(down ? QStringLiteral("key down in the list") : QStringLiteral("key up in the list"));
        o.Sel = Outcome::Selection::AsTheViewMoved;
        return {};
    }

    QString ClearSelection(Outcome& o) {
        const int row = SelectedRow();
        o.Sel = Outcome::Selection::Row;
        o.Row = -1;
        if (row >= 0 && Below(2) == 0) {
            const QModelIndex index = f_.Model().index(row, 0);
            w_.DeviceList->scrollTo(index);
            QTest::mouseClick(w_.DeviceList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              w_.DeviceList->visualRect(index).center());
            Log(QStringLiteral("ctrl-click the selected row %1").arg(row));
        } else {
            w_.DeviceList->clearSelection();
            Log(QStringLiteral("clear the selection"));
        }
        return {};
    }

    // One of the six assign items, picked with the mouse from the popup that the keyboard's menu key opens. A
    // disabled item does nothing; an enabled one does nothing without a selected row (and the adapter item
    // nothing unless the Adapter box shows "All").
    QString Assign(Outcome& o) {
        QAction* items[] = {w_.fillVender,  w_.fillPartNumber, w_.fillAdapter,
                            w_.fillPackage, w_.fillDB,         w_.fillAll};
        QAction* item = items[Below(6)];
        const int row = SelectedRow();
        const bool acts = item->isEnabled() && row >= 0 && (item != w_.fillAdapter || OnLastItem(w_.Adapter));
        w_.DeviceList->setFocus(Qt::OtherFocusReason);
        ParkMouse();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                               w_.DeviceList->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(w_.DeviceList, &menu);
        Log(QStringLiteral("popup %1%2 on row %3")
                .arg(item->objectName(), acts ? "" : " (does nothing)")
                .arg(row));
        if (!w_.Popup->isVisible()) return Failure("the popup did not open");
        if (row >= 0)
            if (QString failure = PopupCaptions(row); !failure.isEmpty()) return failure;

        chip::FilterPositions p = Positions();
        QString text = w_.Part->text();
        if (acts) {
            const chip::Catalogue& cat = w_.Catalogue();
            const chip::RecordRef device = w_.Browser()->Found.FoundList[size_t(row)].Device;
            const chip::DeviceRecord d = cat.Device(device);
            const int adapter = cat.AdapterIndexOf(d.AdapterId());
            const int board = cat.BoardIndexOf(d.AdapterId(), d.BoardId());
            if (item == w_.fillVender) text = f_.Cell(row, 0);
            if (item == w_.fillPartNumber) text = f_.Cell(row, 1);
            if (item == w_.fillAdapter) p.Adapter = adapter;
            if (item == w_.fillDB || item == w_.fillAll) p = {adapter, board, p.PackageSelect};
            if (item == w_.fillAll) text = f_.Cell(row, 0) + QLatin1Char(' ') + f_.Cell(row, 1);
            if (item == w_.fillPackage && d.PackageCount() > 0) p.PackageSelect = cat.PackageIndexOf(device);
        }
        PickFromMenu(w_.Popup, item);
        if (w_.Popup->isVisible()) return Failure("the popup stays open");
        o.Searched = acts;
        o.Boxes = p;
        o.Text = text;
        return {};
    }

    // The mouse moves onto the item and clicks it: a menu ignores a click where the mouse stood when it
    // opened, so it is parked away from the menus first. A disabled item leaves the menu open; Escape closes
    // it.
    void ParkMouse() { QTest::mouseMove(&w_, QPoint(w_.width() - 4, w_.height() - 4)); }
    static void PickFromMenu(QMenu* menu, QAction* item) {
        // A long name can make the menu wider than the screen, which cuts it; the user clicks what shows.
        const QPoint at = (menu->actionGeometry(item) & menu->rect()).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
    }

    QString ClickManufacturer(Outcome& o) {
        QAbstractItemModel* makers = w_.MfrList->model();
        if (makers->rowCount() == 0) return ClickHeader(o);
        const QModelIndex entry = makers->index(int(Below(size_t(makers->rowCount()))), 0);
        const QString name = entry.data().toString();
        // The jump goes to the first row of that name (its first 32 characters) in the present order.
        int expected = -1;
        for (int r = 0; r < Rows() && expected < 0; ++r)
            if (f_.Cell(r, 0).left(int(chip::KeyLength)) == name) expected = r;
        w_.MfrList->scrollTo(entry);
        QTest::mouseClick(w_.MfrList->viewport(), Qt::LeftButton, {}, w_.MfrList->visualRect(entry).center());
        Log(QStringLiteral("click manufacturer %1 %2 (row %3)")
                .arg(entry.row())
                .arg(Quoted(name))
                .arg(expected));
        if (expected < 0)
            return Failure(QStringLiteral("no row of the listed manufacturer %1").arg(Quoted(name)));
        o.Sel = Outcome::Selection::Row;
        o.Row = expected;
        return {};
    }

    QString SwitchAndOr(Outcome& o) {
        const bool toOr = Below(2) == 0;
        const bool wasOr = w_.mOr->isChecked();
        ParkMouse();
        QTest::mouseClick(w_.sbAndOr, Qt::LeftButton);
        if (!w_.popAndOr->isVisible()) return Failure("the And/Or menu did not open");
        QAction* item = toOr ? w_.mOr : w_.mAnd;
        PickFromMenu(w_.popAndOr, item);
        Log(QStringLiteral("%1 mode").arg(toOr ? "Or" : "And"));
        if (w_.mOr->isChecked() != toOr || w_.mAnd->isChecked() == toOr)
            return Failure(QStringLiteral("And/Or check marks %1/%2")
                               .arg(w_.mAnd->isChecked())
                               .arg(w_.mOr->isChecked()));
        // Only a text of several words can find another list in the other mode.
        o.Searched = wasOr != toOr && w_.Part->text().contains(QLatin1Char(' '));
        return {};
    }

    // The preview runs its own loop until its window closes; meanwhile a few more actions go to the main
    // window, then the preview turns to its last or first page and is closed.
    QString OpenPreview(bool inPreview, Outcome&) {
        if (inPreview) {
            QPointer<platform::ReportPreview> open = report_.OpenPreview();
            QTest::mouseClick(w_.PrnPreview, Qt::LeftButton);
            Log(QStringLiteral("Preview... again while it is open"));
            if (report_.OpenPreview() != open) return Failure("a second preview window");
            return {};
        }
        const bool enabled = w_.PrnPreview->isEnabled();
        const int inside = int(Below(4));
        Log(QStringLiteral("Preview...%1")
                .arg(enabled ? QStringLiteral(" with %1 actions").arg(inside) : " (disabled)"));
        QString failure;
        bool ran = false;
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QPointer<platform::ReportPreview> preview = report_.OpenPreview();
            if (!preview) return; // not open yet
            closer.stop();
            ran = true;
            for (int i = 0; i < inside && failure.isEmpty() && done_ < total_; ++i)
                failure = Step(true);
            if (failure.isEmpty() && preview) failure = TurnPage(*preview);
            if (preview) preview->close();
        });
        closer.start();
        QTest::mouseClick(w_.PrnPreview, Qt::LeftButton);
        closer.stop();
        if (!failure.isEmpty()) return failure;
        if (ran != enabled)
            return Failure(enabled ? "the preview did not open" : "a disabled Preview... opened");
        if (report_.OpenPreview()) return Failure("the preview stays open");
        return {};
    }

    // A click on the preview's Last (or First) button lays that page out from the list as it is now: the page
    // count follows the list.
    QString TurnPage(platform::ReportPreview& preview) {
        const int page = preview.CurrentPage();
        const bool last = page < preview.PageCount();
        if (!last && page == 1) return {};
        const QString caption = last ? QStringLiteral("Last") : QStringLiteral("First");
        for (QToolBar* bar : preview.findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->text() == caption) QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
        const int expected = last ? std::max(1, preview.PageCount()) : 1;
        if ((preview.PageCount() > 0) != (Rows() > 0) || preview.CurrentPage() != expected)
            return Failure(QStringLiteral("preview on page %1 of %2 for %3 rows after %4")
                               .arg(preview.CurrentPage())
                               .arg(preview.PageCount())
                               .arg(Rows())
                               .arg(caption));
        return {};
    }

    QString DeviceHelp(Outcome&) {
        help_.Contexts.clear();
        QTest::mouseClick(w_.bbDeviceHelp, Qt::LeftButton);
        Log(QStringLiteral("Device Help"));
        const std::vector<int> expected = display_.Shown && display_.HelpContext != 0
                                              ? std::vector<int>{display_.HelpContext}
                                              : std::vector<int>{};
        if (help_.Contexts != expected)
            return Failure(QStringLiteral("help asked %1 times, first %2; expected context %3")
                               .arg(help_.Contexts.size())
                               .arg(help_.Contexts.empty() ? -1 : help_.Contexts[0])
                               .arg(display_.HelpContext));
        return {};
    }

    // Tab or Shift+Tab moves the focus through the window's controls; it chooses nothing.
    QString TabKey(Outcome&) {
        const bool back = Below(3) == 0;
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : w_.Part;
        QTest::keyClick(from, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* to = QApplication::focusWidget();
        Log(QStringLiteral("%1 from %2 to %3")
                .arg(back ? "Shift+Tab" : "Tab", from->objectName(), to ? to->objectName() : QString()));
        return {};
    }

    // The user turns to another program and comes back: the window loses and regains the focus.
    QString SwitchAway(Outcome&) {
        other_.show();
        other_.activateWindow();
        QCoreApplication::processEvents();
        const bool left = QApplication::activeWindow() == &other_;
        other_.hide();
        w_.activateWindow();
        QCoreApplication::processEvents();
        Log(QStringLiteral("another window, then back"));
        if (!left || QApplication::activeWindow() != &w_) return Failure("the windows did not take turns");
        return {};
    }

    QString CancelClose(Outcome&) {
        const size_t before = f_.Boxes.Boxes.size();
        f_.Boxes.Answer = platform::mrCancel;
        w_.close();
        f_.Boxes.Answer = platform::mrOk;
        Log(QStringLiteral("close, Cancel"));
        if (f_.Boxes.Boxes.size() != before + 1 ||
            f_.Boxes.Boxes.back().Text != QStringLiteral("Quit this program?"))
            return Failure("no quit question");
        if (!w_.isVisible()) return Failure("the window closed on Cancel");
        return {};
    }

    // --- checks --------------------------------------------------------------------------------------------

    QString Check(const Outcome& o) {
        if (QString failure = CheckSelection(o); !failure.isEmpty()) return failure;
        if (QString failure = CheckList(o); !failure.isEmpty()) return failure;
        // A rebuilt list shows its first rows, in both lists.
        if (o.Searched && (w_.DeviceList->verticalScrollBar()->value() != 0 ||
                           w_.MfrList->verticalScrollBar()->value() != 0))
            return Failure(
                QStringLiteral("after a search the lists stand at %1 and %2, not at their first rows")
                    .arg(w_.DeviceList->verticalScrollBar()->value())
                    .arg(w_.MfrList->verticalScrollBar()->value()));
        if (o.Text && w_.Part->text() != *o.Text)
            return Failure(
                QStringLiteral("search text %1, expected %2").arg(Quoted(w_.Part->text()), Quoted(*o.Text)));
        if (o.Boxes && Positions() != *o.Boxes)
            return Failure(QStringLiteral("boxes %1 %2 %3, expected %4 %5 %6")
                               .arg(w_.Adapter->currentIndex())
                               .arg(w_.DB->currentIndex())
                               .arg(w_.PackageSelect->currentIndex())
                               .arg(o.Boxes->Adapter)
                               .arg(o.Boxes->DB)
                               .arg(o.Boxes->PackageSelect));
        const auto errors =
            std::count_if(f_.Boxes.Boxes.begin(), f_.Boxes.Boxes.end(),
                          [](const guitest::Box& b) { return b.Type == platform::MsgType::Error; });
        if (errors > 1) return Failure("a row fault was reported more than once");
        return {};
    }

    QString CheckSelection(const Outcome& o) {
        const int row = SelectedRow();
        int expected = shownRow_;
        if (o.Searched) expected = -1;
        if (o.Sel == Outcome::Selection::Row) expected = o.Row;
        if (o.Sel == Outcome::Selection::AsTheViewMoved) expected = row;
        if (o.Sel == Outcome::Selection::Device) expected = int(w_.Browser()->RowOf(o.Device));
        if (row != expected)
            return Failure(QStringLiteral("row %1 selected, expected %2").arg(row).arg(expected));
        if (o.Sel == Outcome::Selection::Device && !w_.DeviceList->viewport()->rect().intersects(
                                                       w_.DeviceList->visualRect(f_.Model().index(row, 0))))
            return Failure(QStringLiteral("the sorted selection, row %1, is out of view").arg(row));
        shownRow_ = row;

        if (o.Searched) {
            display_.Shown = false;
            display_.Index = -1;
        }
        if (row < 0) {
            display_.Shown = false;
            display_.Index = -1;
        } else if (row != display_.Index) {
            const chip::Catalogue& cat = w_.Catalogue();
            display_ = {true, row, f_.Cell(row, 0) + QLatin1Char(' ') + f_.Cell(row, 1),
                        cat.Device(w_.Browser()->Found.FoundList[size_t(row)].Device).HelpContext(), true};
        }

        const QString name = display_.Shown ? display_.Name : QStringLiteral("(none)");
        // The label holds the whole name, or a shortened one that keeps the name's start and end around
        // its "…"; either way it ends before the "Adapter:" caption.
        const QString shown = w_.SelectedName->text();
        const QString ellipsis(QChar(0x2026));
        const bool fits =
            shown == name || (shown.count(ellipsis) == 1 && name.startsWith(shown.section(ellipsis, 0, 0)) &&
                              name.endsWith(shown.section(ellipsis, 1, 1)));
        if (!fits || w_.SelectedName->accessibleName() != name ||
            w_.SelectedName->geometry().right() >= w_.Label3->x())
            return Failure(QStringLiteral("Selected: %1 (accessible %2, right edge %3), expected %4")
                               .arg(Quoted(shown), Quoted(w_.SelectedName->accessibleName()))
                               .arg(w_.SelectedName->geometry().right())
                               .arg(Quoted(name)));
        if (w_.SelectionShown != display_.Shown || w_.LastSelectedIndex != display_.Index)
            return Failure(QStringLiteral("SelectionShown %1, LastSelectedIndex %2; expected %3, %4")
                               .arg(w_.SelectionShown)
                               .arg(w_.LastSelectedIndex)
                               .arg(display_.Shown)
                               .arg(display_.Index));
        const bool help = display_.Shown && display_.HelpContext != 0;
        if (w_.bbDeviceHelp->isEnabled() != help || w_.mDeviceHelp->isEnabled() != help)
            return Failure(QStringLiteral("Device Help enabled %1, expected %2")
                               .arg(w_.bbDeviceHelp->isEnabled())
                               .arg(help));
        if (display_.Shown && w_.bbDeviceHelpContext != display_.HelpContext)
            return Failure(QStringLiteral("help context %1, expected %2")
                               .arg(w_.bbDeviceHelpContext)
                               .arg(display_.HelpContext));
        const bool assign = display_.Shown || !display_.EverShown;
        for (QAction* a :
             {w_.fillVender, w_.fillPartNumber, w_.fillAdapter, w_.fillPackage, w_.fillDB, w_.fillAll})
            if (a->isEnabled() != assign)
                return Failure(QStringLiteral("%1 enabled %2, expected %3")
                                   .arg(a->objectName())
                                   .arg(a->isEnabled())
                                   .arg(assign));
        return {};
    }

    using Pair = std::pair<chip::RecordRef, chip::RecordRef>;
    static std::vector<Pair> Pairs(const chip::DeviceRefList& list) {
        std::vector<Pair> pairs;
        for (const chip::DeviceRef& r : list)
            pairs.emplace_back(r.Mfr, r.Device);
        return pairs;
    }

    // The window against the core's search over the window's own boxes, text and mode; a second core browser
    // that never scans the image tests each candidate's key itself, so the scans are checked too.
    QString CheckList(const Outcome& o) {
        const std::string text = chip::SearchTextFromUtf8(w_.Part->text().toStdString());
        const bool orMode = w_.mOr->isChecked();
        for (chip::DeviceBrowser* b : {&ref_, &plain_}) {
            b->BuildCandidates(Positions());
            b->RunNameSearch(text, orMode);
        }
        const chip::DeviceRefList& shown = w_.Browser()->Found.FoundList;
        if (Pairs(plain_.Found.FoundList) != Pairs(ref_.Found.FoundList) ||
            plain_.Found.MfrList != ref_.Found.MfrList)
            return Failure(QStringLiteral("the core's two searches differ: %1 and %2 rows")
                               .arg(ref_.RowCount())
                               .arg(plain_.RowCount()));
        const QString status = QString::fromStdString(ref_.Status());
        if (w_.StatusText() != status)
            return Failure(
                QStringLiteral("status %1, the core says %2").arg(Quoted(w_.StatusText()), Quoted(status)));
        if (size_t(Rows()) != ref_.RowCount() || shown.size() != ref_.RowCount())
            return Failure(QStringLiteral("%1 rows, found list %2, the core finds %3")
                               .arg(Rows())
                               .arg(shown.size())
                               .arg(ref_.RowCount()));
        QStringList makers;
        for (std::string_view m : ref_.Found.MfrList)
            makers << FromWin1252(m);
        if (f_.MfrEntries() != makers)
            return Failure(QStringLiteral("manufacturers %1, the core lists %2")
                               .arg(f_.MfrEntries().join(QLatin1Char('|')), makers.join(QLatin1Char('|'))));
        // The offer of a closer search stands in the empty list exactly when the core has one to offer.
        const std::optional<chip::ClosestSearch> closest = ref_.Closest(text, orMode);
        const QString offered = closest ? FromWin1252(closest->Text) : QString();
        if (w_.ClosestOffer->isVisible() != bool(closest) ||
            (closest && !w_.ClosestSearch->text().startsWith(QStringLiteral("Search \"%1\" (").arg(offered))))
            return Failure(QStringLiteral("closest offer %1 %2, the core offers %3")
                               .arg(w_.ClosestOffer->isVisible() ? "shown" : "hidden",
                                    Quoted(w_.ClosestSearch->text()),
                                    closest ? Quoted(offered) : QStringLiteral("nothing")));
        std::vector<Pair> mine = Pairs(shown), core = Pairs(ref_.Found.FoundList);
        // A rebuilt list takes the order of the column whose header shows the mark (and only then is it
        // out of catalogue order).
        if (o.Searched) {
            const auto mark = std::find_if(glyph_.begin(), glyph_.end(), [](int g) { return g >= 0; });
            sorted_ = mark != glyph_.end();
            if (sorted_)
                sortCheck_ = SortCheck{int(mark - glyph_.begin()), *mark == 1 ? -1 : 1, ref_.Found.FoundList};
        }
        if (sortCheck_) {
            if (QString failure = CheckOrder(shown); !failure.isEmpty()) return failure;
            sortCheck_.reset();
            sorted_ = true;
        }
        if (!sorted_ && mine != core) return Failure("the found list is not in catalogue order");
        std::sort(mine.begin(), mine.end());
        std::sort(core.begin(), core.end());
        if (mine != core) return Failure("the found list holds other devices than the core finds");

        const bool any = Rows() > 0;
        if (w_.PrnPreview->isEnabled() != any || w_.sbOutputTxt->isEnabled() != any ||
            w_.mOutputTxt->isEnabled() != any)
            return Failure(QStringLiteral("output commands enabled %1, rows %2")
                               .arg(w_.PrnPreview->isEnabled())
                               .arg(Rows()));
        for (int c = 0; c < chip::ColumnCount; ++c)
            if (f_.Model().HeaderImage(c) != glyph_[size_t(c)])
                return Failure(QStringLiteral("header %1 shows image %2, expected %3")
                                   .arg(c)
                                   .arg(f_.Model().HeaderImage(c))
                                   .arg(glyph_[size_t(c)]));
        return {};
    }

    // After a header click, or a search under a sort mark, the rows stand in the column's order: bytes
    // compared as unsigned, Level by its byte, a type beyond the table as an empty text; rows that tie keep
    // the order they had before (the catalogue's, after a search).
    QString CheckOrder(const chip::DeviceRefList& rows) {
        const SortCheck& check = *sortCheck_;
        const chip::Catalogue& cat = w_.Catalogue();
        auto key = [&](const chip::DeviceRef& r) -> std::string {
            const chip::DeviceRecord d = cat.Device(r.Device);
            if (check.Column == chip::ColLevel) return std::string(1, char(d.Level()));
            if (check.Column == chip::ColType)
                return d.TypeIndex() < cat.TypeTable.size() ? std::string(cat.TypeName(d.TypeIndex()))
                                                            : std::string();
            return chip::CellText(cat, r, check.Column);
        };
        std::vector<std::pair<std::string, chip::DeviceRef>> keyed;
        for (const chip::DeviceRef& r : check.Before)
            keyed.emplace_back(key(r), r);
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            return a.first.compare(b.first) * check.Direction < 0;
        });
        if (keyed.size() != rows.size())
            return Failure(QStringLiteral("%1 rows sorted, %2 expected").arg(rows.size()).arg(keyed.size()));
        for (size_t i = 0; i < rows.size(); ++i)
            if (!(keyed[i].second == rows[i]))
                return Failure(
                    QStringLiteral("row %1 by column %2 (direction %3) is %4, expected %5")
                        .arg(i)
                        .arg(check.Column)
                        .arg(check.Direction)
                        .arg(Quoted(FromWin1252(key(rows[i]))), Quoted(FromWin1252(keyed[i].first))));
        return {};
    }

    WindowFixture& f_;
    TformDeviceSelect& w_;
    TQRListForm& report_;
    const QStringList texts_;
    QString pool_ = QStringLiteral(" ");
    std::mt19937 rng_;
    const uint32_t seed_;
    const int total_;
    int done_ = 0;
    std::deque<QString> log_;
    QString plan_; // characters still to type of the present run

    chip::DeviceBrowser ref_, plain_;
    HelpRecorder help_;
    QWidget other_; // another program's window
    Display display_;
    int shownRow_ = -1; // the selected row at the last check
    std::array<int, chip::ColumnCount> direction_, glyph_;
    // A sort still to check: its column and direction, and the list as it stood before.
    struct SortCheck {
        int Column;
        int Direction;
        chip::DeviceRefList Before;
    };
    std::optional<SortCheck> sortCheck_;
    bool sorted_ = false; // the rows stand in a column's order, not the catalogue's
};

} // namespace

class SoakTest : public QObject {
    Q_OBJECT
private slots:
    void randomActions() {
        uint32_t seed = DefaultSeed;
        const QByteArray seedText = qgetenv("SOAK_SEED");
        if (seedText == "random") {
            seed = std::random_device{}();
        } else if (!seedText.isEmpty()) {
            bool ok = false;
            seed = seedText.toUInt(&ok);
            QVERIFY2(ok, "SOAK_SEED is a number or \"random\"");
        }
        int actions = DefaultActions;
        if (qEnvironmentVariableIsSet("SOAK_ACTIONS")) {
            bool ok = false;
            actions = qEnvironmentVariableIntValue("SOAK_ACTIONS", &ok);
            QVERIFY2(ok && actions >= 0, "SOAK_ACTIONS is a count");
        }
        qInfo("soak: seed %u, %d actions", seed, actions);

        SoakData data = SoakCatalogue();
        WindowFixture f(data.Writer);
        QAbstractItemModelTester rows(&f.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester makers(f.W().MfrList->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The preview as the program start sets it up.
        TQRListForm report(f.W());
        QRListForm = &report;
        f.W().PreviewHandler = [&f] { QRListForm->Preview(&f.W()); };
        testHandler = qInstallMessageHandler(QuietOffscreenWarnings);
        const auto restore = qScopeGuard([] {
            QRListForm = nullptr;
            qInstallMessageHandler(testHandler);
        });
        f.Show();
        QVERIFY(f.W().Catalogue().ChipLoaded);
        QVERIFY(f.RowCount() > 300);

        QElapsedTimer clock;
        clock.start();
        Soak soak(f, report, data.Texts, seed, actions);
        const QString failure = soak.Run();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("soak: %d actions in %lld ms", soak.Done(), clock.elapsed());
    }
};

QTEST_MAIN(SoakTest)
#include "SoakTest.moc"
