// SPDX-License-Identifier: GPL-3.0-or-later
// The printed device list, checked page by page through a device that records what is drawn.
#include "gui/output/DeviceRpt.h"
#include "gui/report/ReportPreview.h"
#include "support/ReportSupport.h"

#include "gui/platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using testsupport::DrawnPage;
using testsupport::NumberedRows;
using testsupport::RecordingDevice;
using testsupport::VectorRows;

namespace {

// Rows on a page: (297 - 2 x 10 margins - 8.47 header - 8.04 column header - 6.35 footer) / 3.39 = 74.97.
constexpr int RowsPerPage = 74;
// Margins are in millimetres from the sheet's edge, and band positions are measured from the
// band's edge. A column at 5.50 mm is therefore looked for at 15.50 mm from the sheet's edge.
constexpr double Margin = 10;
// PagesFollowThePaper requires the page number to start below the sheet height minus Margin +
// FooterHeight. On A4 that is 297 - 16.35 = 280.65 mm.
constexpr double FooterHeight = 6.35;

// The paper of the machine's default printer as the preview sees it: A4 unless a test says otherwise.
QPageSize DefaultPrinterPaper(QPageSize::A4);
// DB/SB is missing here because its caption is printed as two wrapped lines, which are checked
// separately. Type is not a printed column at all.
const QStringList Captions = {"Manufacturer", "Part Number", "Package", "Converter", "Adapter", "Level"};

// Runs one whole generation into a fresh RecordingDevice and returns the pages it recorded. The
// callback starts each new page. A source with no rows gives no pages, as PageCounts expects.
std::vector<DrawnPage> PrintRecorded(TQRListForm& report) {
    RecordingDevice device;
    report.PrintPages(device, [&] { return device.NewPage(); });
    return device.Pages;
}

// The detail texts of a page in the column starting at left (mm from the band's edge), top to bottom.
QStringList Column(const DrawnPage& page, double left) {
    // Detail cells are told apart from the heading and captions by their font: 8 points, not bold.
    // The 0.05 mm tolerance absorbs rounding of the millimetre positions.
    std::vector<std::pair<double, QString>> cells;
    for (const auto& t : page.Texts)
        if (std::abs(t.X - (Margin + left)) < 0.05 && t.Font.pointSizeF() == 8 && !t.Font.bold())
            cells.emplace_back(t.Y, t.Text);
    // Sorting the (Y, text) pairs puts the cells in order from top to bottom.
    std::sort(cells.begin(), cells.end());
    QStringList texts;
    for (const auto& cell : cells)
        texts << cell.second;
    return texts;
}

// Builds the texts a numbered row is expected to carry: the prefix followed by the row index. For
// example, Expected(74, 3, "Mfr ") gives "Mfr 74", "Mfr 75" and "Mfr 76".
QStringList Expected(int first, int count, const char* prefix) {
    QStringList texts;
    for (int i = first; i < first + count; ++i)
        texts << QStringLiteral("%1%2").arg(prefix).arg(i);
    return texts;
}

// Converts millimetres to PDF points at 72 points per inch. For example, Margin + 30.06 = 40.06 mm
// gives about 113.56 pt.
double Points(double mm) {
    return mm * 72 / 25.4;
}

// A PDF file read back through pdftotext -bbox: its pages with their size and words, in points from the
// page's top left corner, in reading order.
struct PdfWord {
    // The word's box, in points from the page's top left corner, as pdftotext writes it.
    double Left, Top, Right, Bottom;
    QString Text;
};
struct PdfPage {
    // The sheet size in points, as the page element reports it.
    double Width = 0, Height = 0;
    std::vector<PdfWord> Words;
};
// Several tests skip on Windows, or substitute a font there, because its page setup and print
// dialogs are the system's own.
bool OnWindows() {
    return QSysInfo::productType() == QLatin1String("windows");
}

// Whether pdftotext runs here: under Wine a Windows test cannot start the host's.
bool PdfToTextRuns() {
    // Only reports whether "pdftotext -v" finished with a normal exit. If the program cannot
    // start, waitForFinished returns false.
    QProcess p;
    p.start("pdftotext", {"-v"});
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit;
}

// Makes one PdfPage for each page element and adds every later word to the last page seen. A word
// that comes before any page is dropped.
std::vector<PdfPage> ReadPdf(const QString& path) {
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-bbox", path, "-"});
    pdftotext.waitForFinished();
    // If pdftotext gives no output, the match loop finds nothing and the result is empty, so the
    // callers' page-count comparisons fail.
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // One pattern with two alternatives. Captures 1 and 2 are a page's width and height; captures
    // 3 to 7 are a word's xMin, yMin, xMax, yMax and text. It is static, so it is compiled once.
    static const QRegularExpression item(R"re(<page width="([\d.]+)" height="([\d.]+)">|)re"
                                         R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" )re"
                                         R"re(yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfPage> pages;
    for (auto m = item.globalMatch(html); m.hasNext();) {
        const auto i = m.next();
        // An empty capture 1 means this match is a word, not a page.
        if (!i.captured(1).isEmpty())
            pages.push_back({i.captured(1).toDouble(), i.captured(2).toDouble(), {}});
        else if (!pages.empty())
            pages.back().Words.push_back({i.captured(3).toDouble(), i.captured(4).toDouble(),
                                          i.captured(5).toDouble(), i.captured(6).toDouble(), i.captured(7)});
    }
    return pages;
}

// Picks paper in the preview's printer setup dialog, as a user would, and accepts it.
void PickInPrinterSetup(platform::ReportPreview& preview, const QPageSize& paper) {
    // The action is found by its visible text. If more than one carries that text, the last one
    // found is used.
    QAction* setup = nullptr;
    for (QAction* action : preview.findChildren<QAction*>())
        if (action->text() == QStringLiteral("Printer Setup...")) setup = action;
    // QVERIFY inside a void helper only returns from the helper, but the failure is still recorded
    // for the running test.
    QVERIFY(setup);
    bool picked = false;
    // The dialog is modal, so trigger() below blocks in the dialog's event loop. The zero-delay
    // timer fires inside that loop, while the dialog is the active modal widget, and fills it in.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Every combo box that lists the paper's name is set to it. picked records that at least
        // one box did.
        for (auto* box : dialog->findChildren<QComboBox*>()) {
            const int index = box->findText(paper.name());
            if (index < 0) continue;
            box->setCurrentIndex(index);
            picked = true;
        }
        // Accepting closes the dialog and lets trigger() return; picked is checked after that.
        dialog->accept();
    });
    setup->trigger();
    QVERIFY2(picked, qPrintable(paper.name()));
}

} // namespace

class DeviceReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The hook makes the preview take the default printer's paper from DefaultPrinterPaper.
        // Each test sets the paper by assigning that variable instead of relying on the machine.
        platform::SetDefaultPaperHook([] { return DefaultPrinterPaper; });
        // A Windows without Arial (Wine's) takes Liberation Sans, which has its metrics, as fontconfig does
        // on Linux.
        if (OnWindows() && !QFontDatabase::families().contains(QStringLiteral("Arial")))
            QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    }
    // init runs before every test function, so a paper chosen in one PagesFollowThePaper row does
    // not carry over into the next.
    void init() { DefaultPrinterPaper = QPageSize(QPageSize::A4); }

    void ArialIsLiberationSans() {
        // Where fontconfig stands in for the fonts the layout names; Windows has Arial itself.
        if (OnWindows()) QSKIP("Windows has Arial itself");
        // QFontInfo reports the family that was actually matched, not the one that was asked for.
        QFont arial(QStringLiteral("Arial"));
        QCOMPARE(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"));
    }

    void PageCounts_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        // These rows test the boundaries around RowsPerPage: 74 rows fill exactly one page and a
        // 75th row starts a second. With no rows there are no pages, not one empty page.
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one row") << 1 << 1;
        QTest::newRow("one page full") << RowsPerPage << 1;
        QTest::newRow("one more row") << RowsPerPage + 1 << 2;
        QTest::newRow("three pages") << 3 * RowsPerPage << 3;
    }
    void PageCounts() {
        QFETCH(int, rows);
        QFETCH(int, pages);
        VectorRows source;
        source.Rows = NumberedRows(rows);
        TQRListForm report(source);
        // Three counts must agree: the pages actually drawn, CountPages, and LayoutPage having
        // nothing for the page after the last.
        QCOMPARE(PrintRecorded(report).size(), size_t(pages));
        QCOMPARE(report.CountPages(), pages);
        QCOMPARE(report.LayoutPage(pages + 1).has_value(), false);
    }

    void EveryPageCarriesHeadingCaptionsAndNumber() {
        VectorRows source;
        source.Rows = NumberedRows(RowsPerPage + 1);
        // The length is passed explicitly, so the string holds exactly these six bytes, including
        // the last one.
        source.Version = std::string("V2.31\xB5", 6); // a Windows-1252 byte: micro sign
        TQRListForm report(source);
        const auto pages = PrintRecorded(report);
        QCOMPARE(pages.size(), size_t(2));
        for (size_t p = 0; p < pages.size(); ++p) {
            const DrawnPage& page = pages[p];
            const auto* heading = page.Find(QStringLiteral("QUORVEL Device List Ver V2.31\u00B5"));
            QVERIFY2(heading, qPrintable(page.Dump()));
            QVERIFY(heading->Font.bold() && heading->Font.pointSizeF() == 10);
            // The heading starts 11.85 mm into the band. That is to the right of the image, which
            // starts at 1.69 mm and ends at 9.52 mm.
            QVERIFY(std::abs(heading->X - (Margin + 11.85)) < 0.05);
            for (const QString& caption : Captions)
                QVERIFY2(page.Find(caption), qPrintable(caption));
            // The board caption is wrapped at its blank into two centred lines of its box.
            const auto* board1 = page.Find(QStringLiteral("Daughter/Socket"));
            const auto* board2 = page.Find(QStringLiteral("Board"));
            QVERIFY2(board1 && board2, qPrintable(page.Dump()));
            QVERIFY(board2->Y > board1->Y);
            // Margin + 74.51 is the left edge of the board caption's box. Both lines are centred,
            // and the shorter second line starts further right.
            QVERIFY(board1->X > Margin + 74.51 && board2->X > board1->X);
            // The first line starts within 6.99 mm of the column header's top, which means above
            // 25.46 mm on the sheet.
            QVERIFY(board1->Y < Margin + 8.47 + 6.99);
            const auto* number = page.Find(QStringLiteral("Page %1").arg(p + 1));
            QVERIFY2(number, qPrintable(page.Dump()));
            QVERIFY(number->Font.bold());
            // Held at the bottom: in the footer band of the page, the last page too.
            QVERIFY(number->Y > 297 - Margin - 6.35 && number->Y < 297 - Margin);
            // There is one image per page, 7.83 mm square, at 11.69 mm across and 10.42 mm down.
            QCOMPARE(page.Images.size(), size_t(1));
            QCOMPARE(page.Images[0], QRectF(Margin + 1.69, Margin + 0.42, 7.83, 7.83));
            QCOMPARE(page.Lines, 2); // under the column header and over the footer
        }
    }

    void RowsInListOrderWithLevelNotType() {
        VectorRows source;
        source.Rows = NumberedRows(RowsPerPage + 3);
        TQRListForm report(source);
        const auto pages = PrintRecorded(report);
        QCOMPARE(pages.size(), size_t(2));
        // With RowsPerPage + 3 rows, the first page holds 74 rows and the second page holds the
        // other 3, starting at row 74.
        QCOMPARE(Column(pages[0], 5.50), Expected(0, RowsPerPage, "Mfr "));
        QCOMPARE(Column(pages[1], 5.50), Expected(RowsPerPage, 3, "Mfr "));
        // Left edges, in mm from the band's edge, of the other detail columns. Level is the last
        // column; the loop below checks that no Type text is printed.
        const struct {
            double Left;
            const char* Prefix;
        } columns[] = {{30.06, "Part "},  {54.61, "Pkg "},  {74.93, "DB "},
                       {102.87, "Conv "}, {145.20, "Adp "}, {164.68, "L"}};
        for (const auto& column : columns)
            QCOMPARE(Column(pages[1], column.Left), Expected(RowsPerPage, 3, column.Prefix));
        for (const auto& page : pages)
            for (const auto& t : page.Texts)
                QVERIFY2(!t.Text.startsWith(QStringLiteral("Type")), qPrintable(t.Text));
        // Detail bands follow each other at their height, from below the column header.
        const auto first = std::find_if(pages[0].Texts.begin(), pages[0].Texts.end(),
                                        [](const auto& t) { return t.Text == QStringLiteral("Mfr 0"); });
        const auto second = std::find_if(pages[0].Texts.begin(), pages[0].Texts.end(),
                                         [](const auto& t) { return t.Text == QStringLiteral("Mfr 1"); });
        // Scaling to hundredths and rounding lets the 3.39 mm band height be compared exactly,
        // despite floating-point positions.
        QCOMPARE(qRound((second->Y - first->Y) * 100), 339);
        // The first row must lie in the first detail band, between 26.51 mm and 29.90 mm from the
        // top of the sheet.
        QVERIFY(first->Y > Margin + 8.47 + 8.04 && first->Y < Margin + 8.47 + 8.04 + 3.39);
    }

    void HandlersFollowTheirContract() {
        VectorRows source;
        source.Rows = NumberedRows(3);
        TQRListForm report(source);
        bool print = true;
        // Starting ReportRow at a nonzero value shows that BeforePrint resets it to 0.
        report.ReportRow = 2;
        report.QRListFormBeforePrint(&report, print);
        QVERIFY(print);
        QCOMPARE(report.ReportRow, 0);
        QCOMPARE(report.QRLabel1->Caption, QStringLiteral("QUORVEL Device List Ver 2.31"));
        bool more = false;
        // After NeedData, more is set and the level label carries row 0's level, as the comparison
        // below checks.
        report.QRListFormNeedData(&report, more);
        QVERIFY(more);
        QCOMPARE(report.qrlLevel->Caption, QStringLiteral("L0"));
        // The count is read at every call: a list that shrank ends the data.
        source.Rows.resize(1);
        report.QRListFormNeedData(&report, more);
        QVERIFY(!more);
        // With no rows at all, BeforePrint clears print.
        source.Rows.clear();
        report.QRListFormBeforePrint(&report, print);
        QVERIFY(!print);
    }

    // Pages laid out on their own (as the preview asks for them) equal those of a whole generation.
    void PageOnItsOwnEqualsPrintedPage() {
        VectorRows source;
        source.Rows = NumberedRows(3 * RowsPerPage + 5);
        TQRListForm report(source);
        // Page numbers start at 1. With 227 rows, page 3 holds rows 148 to 221, and the remaining
        // 5 rows go on page 4.
        const auto page = report.LayoutPage(3);
        QVERIFY(page);
        QCOMPARE(page->Number, 3);
        QStringList texts;
        for (const auto& item : page->Items)
            if (item.Box.x() == Margin + 5.50) texts << item.Caption;
        QCOMPARE(texts, Expected(2 * RowsPerPage, RowsPerPage, "Mfr "));
    }

    void PreviewPagesThroughALargeList() {
        // Generated rows: nothing is stored per row.
        struct ManyRows : chip::DeviceRowSource {
            size_t RowCount() const override { return 1000000; }
            chip::DeviceRow Row(size_t i) const override { return testsupport::NumberedRow(i); }
            std::string_view VersionText() const override { return "9"; }
        } source;
        TQRListForm report(source);
        platform::ReportPreview preview(report);
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        preview.show();
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        QCOMPARE(preview.windowTitle(), QStringLiteral("QUORVEL Device List"));
        // This is ceiling division: 1000000 rows at 74 per page give 13514 pages, and the last
        // page holds 38 rows.
        QCOMPARE(preview.PageCount(), (1000000 + RowsPerPage - 1) / RowsPerPage);
        QCOMPARE(preview.CurrentPage(), 1);
        // Ctrl+End goes to the last page. The last item on that page is the footer's page number.
        QTest::keyClick(&preview, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(preview.CurrentPage(), preview.PageCount());
        QCOMPARE(preview.ShownPage()->Items.back().Caption,
                 QStringLiteral("Page %1").arg(preview.PageCount()));
        // PageUp steps back one page. That page is full, so its first detail row is (PageCount -
        // 2) x 74.
        QTest::keyClick(&preview, Qt::Key_PageUp);
        QCOMPARE(preview.CurrentPage(), preview.PageCount() - 1);
        QVERIFY(std::any_of(
            preview.ShownPage()->Items.begin(), preview.ShownPage()->Items.end(), [&](const auto& item) {
                return item.Caption == QStringLiteral("Mfr %1").arg((preview.PageCount() - 2) * RowsPerPage);
            }));
    }

    void PreviewOpensMaximisedAndReturnsWhenClosed() {
        VectorRows source;
        source.Rows = NumberedRows(2);
        TQRListForm report(source);
        bool seen = false;
        // Preview blocks while its window is open. The checks therefore run from a zero-delay
        // timer inside that wait, and they close the window so Preview returns.
        QTimer::singleShot(0, [&] {
            platform::ReportPreview* window = report.OpenPreview();
            QVERIFY(window);
            seen = true;
            QCOMPARE(window->windowTitle(), QStringLiteral("QUORVEL Device List"));
            QVERIFY(window->isMaximized() || window->windowState() & Qt::WindowMaximized);
            QCOMPARE(window->PageCount(), 1);
            // A further request while the window is open shows the list anew in the same window.
            source.Rows = NumberedRows(RowsPerPage + 1);
            // A second Preview call while the window is open reuses that window, which now shows
            // the two pages of the longer list.
            report.Preview(nullptr);
            QCOMPARE(report.OpenPreview(), window);
            QCOMPARE(window->PageCount(), 2);
            window->close();
        });
        report.Preview(nullptr);
        QVERIFY(seen);
        // Once the window is closed, OpenPreview returns no window.
        QVERIFY(!report.OpenPreview());
    }

    void PreviewZoomsAndPages() {
        VectorRows source;
        source.Rows = NumberedRows(2 * RowsPerPage + 1);
        TQRListForm report(source);
        platform::ReportPreview preview(report);
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto* view = preview.findChild<QScrollArea*>()->widget();
        const QSize at100 = view->size();
        // At 100% zoom the page widget is 210 mm wide at the screen's logical DPI, within 4
        // pixels.
        QVERIFY(std::abs(at100.width() - 210 / 25.4 * preview.logicalDpiX()) < 4);
        QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(preview.Zoom(), 1.25);
        preview.SetFit(platform::ReportPreview::Fit::WholePage);
        // Whole-page fit makes the page no taller than the scroll area's viewport.
        QVERIFY(view->height() <= preview.findChild<QScrollArea*>()->viewport()->height());

        auto* pageBox = preview.findChild<QSpinBox*>();
        // 2 x 74 + 1 rows need three pages, and the page spin box's maximum is that count.
        QCOMPARE(pageBox->maximum(), 3);
        pageBox->setValue(3);
        QCOMPARE(preview.CurrentPage(), 3);
        QTest::keyClick(&preview, Qt::Key_PageDown); // past the last page: stays
        QCOMPARE(preview.CurrentPage(), 3);
        QTest::keyClick(&preview, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(preview.CurrentPage(), 1);
    }

    // The preview shows the list of its time; a print started later prints the list as it is then.
    void PrintAfterTheListChangedPrintsTheChangedList() {
        VectorRows source;
        source.Rows = NumberedRows(3, "Old ");
        TQRListForm report(source);
        platform::ReportPreview preview(report);
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        // At this point the shown page is laid out from the three "Old" rows.
        QCOMPARE(preview.ShownPage()->Items.size() > 0, true);

        // The source changes after the preview was made. PrintTo lays the pages out from the 76
        // rows as they are now and returns 2.
        source.Rows = NumberedRows(RowsPerPage + 2, "New ");
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("list.pdf"));
        QCOMPARE(preview.PrintTo(printer), 2);
        QCOMPARE(printer.docName(), QStringLiteral("QUORVEL Device List"));

        // The PDF has already been written; only reading it back needs pdftotext.
        if (!PdfToTextRuns()) QSKIP("pdftotext (poppler-utils) does not run here");
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-layout", dir.filePath("list.pdf"), "-"});
        QVERIFY(pdftotext.waitForFinished());
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        // pdftotext separates pages with form feeds, and skipping empty parts drops the piece
        // after the last one.
        const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QVERIFY2(pages[0].contains("New Mfr 0") && pages[1].contains("New Mfr 75"), qPrintable(text));
        QVERIFY(!text.contains("Old "));
        QVERIFY(pages[1].contains("QUORVEL Device List Ver 2.31") && pages[1].contains("Page 2"));
    }

    // Texts too long for their column are shortened with "…" so that no two texts of a line touch, in the
    // PDF the preview saves; texts that fit are printed whole.
    void LongTextsAreShortenedToTheirColumn() {
        VectorRows source;
        chip::DeviceRow fits;
        fits.Text = {"Atmel", "AT28C256", "DIP8", "SB-11", "CNV-5", "ADP-One", "8", "EPROM"};
        chip::DeviceRow tooLong;
        // Six of these texts are wider than their columns: all except the level and the type, and
        // the type is not printed.
        tooLong.Text = {"Beacon Electronic Components International",
                        "S-24C32-2.7-WITH-A-VERY-LONG-ORDERING-CODE",
                        "DIP8, SOIC8, PLCC32, TSOP48, BGA64, QFN32",
                        "Standard ZIF48 socket board of a long name",
                        std::string(120, 'C'),
                        "Standard ZIF48",
                        "8",
                        "Type"};
        source.Rows = {fits, tooLong, fits};
        TQRListForm report(source);
        platform::ReportPreview preview(report);
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        QTemporaryDir dir;
        QVERIFY(preview.SaveAsPdf(dir.filePath("list.pdf")));

        if (!PdfToTextRuns()) QSKIP("pdftotext (poppler-utils) does not run here");
        const std::vector<PdfPage> pdf = ReadPdf(dir.filePath("list.pdf"));
        QCOMPARE(pdf.size(), size_t(1));
        std::map<long, std::vector<PdfWord>> lines; // by the words' top, in hundredths of a point
        for (const PdfWord& w : pdf[0].Words)
            lines[std::lround(w.Top * 100)].push_back(w);
        QStringList lineTexts;
        for (auto& [top, words] : lines) {
            std::sort(words.begin(), words.end(),
                      [](const PdfWord& a, const PdfWord& b) { return a.Left < b.Left; });
            QStringList texts;
            for (size_t i = 0; i < words.size(); ++i) {
                texts << words[i].Text;
                // Each word must end before the next begins, so a shortened text that still
                // reaches its neighbour fails here.
                if (i > 0)
                    QVERIFY2(words[i - 1].Right < words[i].Left,
                             qPrintable(words[i - 1].Text + " touches " + words[i].Text));
            }
            lineTexts << texts.join(' ');
        }
        const QString ellipsis(QChar(0x2026));
        const QString whole = "Atmel AT28C256 DIP8 SB-11 CNV-5 ADP-One 8";
        // The fitting row, printed first and third, must appear twice, whole.
        QCOMPARE(lineTexts.count(whole), 2);
        const QStringList shortened = lineTexts.filter("Beacon");
        QCOMPARE(shortened.size(), 1);
        // Six ellipses and a whole level "8" at the end show that the long row was shortened
        // column by column.
        QVERIFY2(shortened[0].count(ellipsis) == 6 && shortened[0].endsWith(" 8"), qPrintable(shortened[0]));
        // Shortened texts keep their beginnings, so "Beacon" and "S-24C" are still found.
        QVERIFY2(shortened[0].startsWith("Beacon") && shortened[0].contains(" S-24C"),
                 qPrintable(shortened[0]));
    }

    // The pages go on the paper: the default printer's when the preview opens, or the one picked in its
    // printer setup or its print dialog, which lays the pages out anew. The paper's height decides the rows
    // a page holds and where the footer stands; the columns stand where they do on A4. Read back from the
    // PDF: every row once and in order, each page full but the last, each footer below the page's rows and
    // above the sheet's bottom margin.
    void PagesFollowThePaper_data() {
        QTest::addColumn<int>("paper"); // QPageSize::PageSizeId
        QTest::addColumn<QString>("pickedIn");
        QTest::addColumn<int>("rowsPerPage");
        // Letter: (279.4 - 20 - 8.47 - 8.04 - 6.35) / 3.39 = 69.8; Legal: (355.6 - 42.86) / 3.39 = 92.3.
        QTest::newRow("A4, default printer") << int(QPageSize::A4) << "" << RowsPerPage;
        QTest::newRow("Letter, default printer") << int(QPageSize::Letter) << "" << 69;
        QTest::newRow("Letter, printer setup") << int(QPageSize::Letter) << "printer setup" << 69;
        QTest::newRow("A4 after Letter, printer setup")
            << int(QPageSize::A4) << "printer setup" << RowsPerPage;
        QTest::newRow("Legal, printer setup") << int(QPageSize::Legal) << "printer setup" << 92;
        QTest::newRow("Letter, print dialog") << int(QPageSize::Letter) << "print dialog" << 69;
    }
    void PagesFollowThePaper() {
        QFETCH(int, paper);
        QFETCH(QString, pickedIn);
        QFETCH(int, rowsPerPage);
        const QPageSize paperSize{QPageSize::PageSizeId(paper)};
        // Picked in the preview: the default printer holds other paper.
        if (!pickedIn.isEmpty())
            DefaultPrinterPaper = QPageSize(paper == QPageSize::A4 ? QPageSize::Letter : QPageSize::A4);
        else
            DefaultPrinterPaper = paperSize;
        // Rows is fixed from A4's count at 153. A4 and Letter need 3 pages for it (74 and 69 rows
        // per page), and Legal needs 2 at 92 rows per page.
        constexpr int Rows = 2 * RowsPerPage + 5;
        const int pages = (Rows + rowsPerPage - 1) / rowsPerPage;
        VectorRows source;
        source.Rows = NumberedRows(Rows);
        TQRListForm report(source);
        platform::ReportPreview preview(report);
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.pdf");
        if (pickedIn == "printer setup" && OnWindows())
            QSKIP("Windows' page setup dialog is the system's own, which a test cannot fill in");
        // Picking the paper in printer setup lays the pages out anew on that paper before the PDF
        // is saved.
        if (pickedIn == "printer setup") PickInPrinterSetup(preview, paperSize);
        if (pickedIn == "print dialog") {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            // The size is set on the printer in the same way the print dialog sets it, and PrintTo
            // returns the page count for that paper.
            printer.setPageSize(paperSize);
            QCOMPARE(preview.PrintTo(printer), pages);
        } else {
            QVERIFY(preview.SaveAsPdf(path));
        }
        QCOMPARE(preview.PageCount(), pages);
        // PageHeight follows the paper in millimetres: 297 for A4, 279.4 for Letter and 355.6 for
        // Legal.
        QCOMPARE(report.PageHeight(), paperSize.size(QPageSize::Millimeter).height());

        if (!PdfToTextRuns()) QSKIP("pdftotext (poppler-utils) does not run here");
        const std::vector<PdfPage> pdf = ReadPdf(path);
        QCOMPARE(pdf.size(), size_t(pages));
        const QSizeF sheet = paperSize.size(QPageSize::Point);
        QStringList printed;
        for (size_t p = 0; p < pdf.size(); ++p) {
            const PdfPage& page = pdf[p];
            // The PDF's sheet must match the paper in points, within 1 pt.
            QVERIFY2(std::abs(page.Width - sheet.width()) < 1 && std::abs(page.Height - sheet.height()) < 1,
                     qPrintable(QStringLiteral("%1 x %2").arg(page.Width).arg(page.Height)));
            const auto& words = page.Words;
            double rowsBottom = 0;
            int rowsHere = 0;
            const PdfWord* firstRow = nullptr;
            const PdfWord* footer = nullptr;
            // The loop stops one word short of the end because each match also reads the next
            // word: a row's number follows "Mfr", and the footer is "Page" followed by this page's
            // number.
            for (size_t i = 0; i + 1 < words.size(); ++i) {
                if (words[i].Text == "Mfr") {
                    printed << words[i + 1].Text;
                    rowsBottom = std::max(rowsBottom, words[i].Bottom);
                    if (rowsHere++ == 0) firstRow = &words[i];
                } else if (words[i].Text == "Page" && words[i + 1].Text == QString::number(p + 1)) {
                    footer = &words[i];
                }
            }
            // Every page except the last holds exactly rowsPerPage rows, and the last holds the
            // rest. On Letter, for example, the last page holds 153 - 2 x 69 = 15 rows.
            QCOMPARE(rowsHere, p + 1 < pdf.size() ? rowsPerPage : Rows - int(p) * rowsPerPage);
            // The first row's part number and level stand where they do on A4.
            const int first = int(p) * rowsPerPage;
            QStringList placed;
            // Looks for words on the first row's line, within 0.5 pt: "Part" at the Part Number
            // column and "L<first>" at the Level column, both at their A4 positions.
            for (const PdfWord& word : words)
                if (std::abs(word.Top - firstRow->Top) < 0.5 &&
                    ((word.Text == "Part" && std::abs(word.Left - Points(Margin + 30.06)) < 0.5) ||
                     (word.Text == QStringLiteral("L%1").arg(first) &&
                      std::abs(word.Left - Points(Margin + 164.68)) < 0.5)))
                    placed << word.Text;
            // firstRow is non-null here, because the row-count comparison above returns on a page
            // without rows.
            QCOMPARE(placed.size(), 2);
            QVERIFY2(footer, qPrintable(QStringLiteral("no footer on page %1").arg(p + 1)));
            // The footer must start below the last row and inside the footer band, and it must end
            // above the bottom margin.
            QVERIFY2(footer->Top > rowsBottom && footer->Top > page.Height - Points(Margin + FooterHeight) &&
                         footer->Bottom < page.Height - Points(Margin),
                     qPrintable(QStringLiteral("page %1: footer %2-%3 on a sheet of %4, rows to %5")
                                    .arg(p + 1)
                                    .arg(footer->Top)
                                    .arg(footer->Bottom)
                                    .arg(page.Height)
                                    .arg(rowsBottom)));
        }
        // Across all pages every row number must appear once and in order, from 0 to Rows - 1.
        QStringList all;
        for (int i = 0; i < Rows; ++i)
            all << QString::number(i);
        QCOMPARE(printed, all);
    }

    void SaveAsPdfReplacesOnlyWhenComplete() {
        VectorRows source;
        source.Rows = NumberedRows(5);
        TQRListForm report(source);
        platform::ReportPreview preview(report);
        preview.setAttribute(Qt::WA_DeleteOnClose, false);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.pdf");
        QVERIFY(preview.SaveAsPdf(path));
        // More than 1000 bytes shows that the file holds the pages, not just that a file was
        // created.
        QVERIFY(QFile(path).size() > 1000);

        QString shown;
        // The hook answers message boxes without showing them and records their text, so the
        // failure message can be checked.
        platform::SetMessageBoxHook([&](const QString& text, platform::MsgType, platform::Buttons) {
            shown = text;
            return platform::mrOk;
        });
        // A plain file named "file" makes "file/list.pdf" impossible to create, because its parent
        // is not a directory.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!preview.SaveAsPdf(dir.filePath("file/list.pdf")));
        // The message must name the path that could not be written.
        QVERIFY2(shown.contains(dir.filePath("file/list.pdf")), qPrintable(shown));
        // An empty hook brings back the normal message boxes for later tests.
        platform::SetMessageBoxHook({});
    }

    // Without a printer the print dialog still offers a PDF file as its target.
    void PrintDialogOffersPdfFile() {
        if (OnWindows()) QSKIP("Windows' print dialog is the system's own, with the system's PDF printer");
        QPrinter printer;
        QPrintDialog dialog(&printer);
        dialog.show();
        QStringList targets;
        // The entries of every combo box are gathered, because the box that lists the targets is
        // not looked up by name.
        for (auto* box : dialog.findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                targets << box->itemText(i);
        dialog.close();
        QVERIFY2(targets.contains(QStringLiteral("Print to File (PDF)")), qPrintable(targets.join(", ")));
    }
};

QTEST_MAIN(DeviceReportTest)
#include "DeviceReportTest.moc"
