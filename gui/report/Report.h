// SPDX-License-Identifier: GPL-3.0-or-later
// Our small banded report engine: a report holds page settings and bands (page header, column header,
// detail, page footer); bands hold labels, images and page-number fields placed in millimetres. A
// generation asks the program for its data through two handlers and lays pages out; pages are painted on
// any paint device at its own resolution, and a preview window shows them one at a time.
//
// The handler contract, kept by every generation (a preview page, a page count, a print):
// - OnBeforePrint is called once at the start; printReport arrives true, and false means no pages.
// - Before each detail band that is laid out, OnNeedData is called; moreData true lays the band out with
//   the captions just set, false ends the data.
// - Detail bands have a fixed height, so the rows of page k follow from the band heights alone. A generation
//   that starts at a later page (the preview shows pages when they are asked for; a print of a page range)
//   passes over the rows before it through OnSkipData when the report sets it, which must have the effect of
//   that many OnNeedData calls whose bands are never laid out; without it, OnNeedData is called for them.
//   A page count passes over all rows the same way. So with OnSkipData a preview page costs one page's
//   rows whatever the report's length, and nothing is kept between generations but the page in view.
//
// The pages are laid out on the paper the printer holds (SetPaper): its height decides how many rows a
// page takes and where the page footer stands, so that the footer is on the sheet whatever its size; the
// bands keep their width (BandWidth) from the left margin.
#pragma once

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QWidget;

namespace platform {

class Report;
class ReportPreview;

// One laid-out page, in millimetres from the paper's top left corner. Text widths that follow their text
// are measured when the page is painted, with the fonts of the paint device.
struct ReportPage {
    struct Item {
        enum Kind { Text, Picture } What = Text;
        QRectF Box;          // a zero width follows the text; a zero height is the font's line height
        double MaxWidth = 0; // > 0: a text that follows its width is shortened with "…" to fit this
        int Flags = 0;       // Qt::AlignmentFlag and Qt::TextFlag values
        bool Opaque = true;  // filled white under the text
        QFont Font;          // point sizes, resolved on the paint device
        QString Caption;
        QImage Image;
    };
    int Number = 0;
    std::vector<Item> Items;   // painted in this order
    std::vector<QLineF> Lines; // painted last, over the items
};

// Paints page on painter's device; millimetres are mapped with the device's resolution, so the same page
// comes out alike on screen images, printers and PDF files.
void PaintPage(QPainter& painter, const ReportPage& page);

// The page of report as an image of pixelsPerMm, text set as on paper.
QImage RenderPageImage(const Report& report, const ReportPage& page, double pixelsPerMm);

// An element of a band, at Left/Top millimetres from the band's top left corner.
class ReportElement {
public:
    virtual ~ReportElement() = default;
    double Left = 0;
    double Top = 0;
    // Adds the element to page for a band whose top left corner is at origin.
    virtual void Place(ReportPage& page, QPointF origin) const = 0;
};

// A text label: by default one line as wide as its text; with AutoSize false a fixed box of Width x Height
// in which the text is aligned and, with WordWrap, wrapped at blanks.
class ReportLabel : public ReportElement {
public:
    QString Caption;
    QFont Font;
    bool AutoSize = true;
    double Width = 0;
    double Height = 0; // 0: the font's line height
    bool WordWrap = false;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // With AutoSize, the most the text may take (0: no limit); a longer text is shortened to fit, its end
    // replaced by "…", so that it stays clear of what stands to its right.
    double MaxWidth = 0;
    bool Transparent = false; // by default the label is filled white, hiding what lies beneath
    void Place(ReportPage& page, QPointF origin) const override;
};

class ReportImage : public ReportElement {
public:
    double Width = 0;
    double Height = 0;
    QImage Picture; // stretched over the box
    void Place(ReportPage& page, QPointF origin) const override;
};

// The current page number after a fixed text, e.g. "Page 3".
class ReportPageNumber : public ReportLabel {
public:
    QString Text = QStringLiteral("Page ");
    void Place(ReportPage& page, QPointF origin) const override;
};

enum class BandKind { PageHeader, ColumnHeader, Detail, PageFooter };

class ReportBand {
public:
    ReportBand(Report& report, BandKind kind, double height) : Kind(kind), Height(height), report_(report) {}

    const BandKind Kind;
    double Height; // millimetres
    bool LineTop = false;
    bool LineBottom = false;

    // New elements take the report's default font.
    ReportLabel* AddLabel(double left, double top, const QString& caption = {});
    // A fixed box with centred text wrapped at blanks.
    ReportLabel* AddBox(double left, double top, double width, double height, const QString& caption);
    ReportImage* AddImage(double left, double top, double width, double height, const QImage& picture);
    ReportPageNumber* AddPageNumber(double left, double top);

    void Place(ReportPage& page, QPointF origin, double width) const;

private:
    template <class T>
    T* Add(double left, double top);
    Report& report_;
    std::vector<std::unique_ptr<ReportElement>> elements_;
};

class Report {
public:
    explicit Report(QString title);
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Settings. Sizes in millimetres.
    QString Title; // the preview window's caption and the print job's name
    QMarginsF Margins{10, 10, 10, 10};
    // The width the bands span from the left margin; 0: the paper's width within the margins.
    double BandWidth = 0;
    QFont DefaultFont;
    bool PrintIfEmpty = false;   // a report without detail rows has no pages
    bool FirstPageHeader = true; // the page header is laid out on the first page too
    bool LastPageFooter = true;  // the page footer is laid out on the last page too

    // Handlers; sender is this report.
    std::function<void(Report* sender, bool& printReport)> OnBeforePrint;
    std::function<void(Report* sender, bool& moreData)> OnNeedData;
    // Passes over up to count rows; returns how many there were (fewer means the data ended).
    std::function<long long(Report* sender, long long count)> OnSkipData;

    // One band of each kind; adding a kind again replaces its band.
    ReportBand* AddBand(BandKind kind, double height);
    const ReportBand* Band(BandKind kind) const;

    // The paper the pages are laid out on, as it lies in the printer (A4 portrait until set), and its
    // size in millimetres in that orientation.
    void SetPaper(const QPageSize& paper, QPageLayout::Orientation orientation = QPageLayout::Portrait);
    const QPageLayout& Paper() const { return paper_; }
    double PageWidth() const;
    double PageHeight() const;

    double PrintableWidth() const;
    // Detail rows that fit on page number page (from 1).
    long long RowsOnPage(int page) const;

    // Each of these runs one generation.
    int CountPages();
    // Page number page (from 1) laid out; nullopt when the report has fewer pages.
    std::optional<ReportPage> LayoutPage(int page);
    // Pages fromPage to toPage (0: from the first, to the last) painted on device, calling newPage between
    // pages; progress, when given, is told each page number and returns false to stop. Returns the number
    // of pages painted; painting begins with the first page, so no pages leave the device untouched.
    int PrintPages(QPaintDevice& device, const std::function<bool()>& newPage, int fromPage = 0,
                   int toPage = 0, const std::function<bool(int)>& progress = {});
    int Print(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0,
              const std::function<bool(int)>& progress = {});

    // Shows the pages in a maximised preview window, on the default printer's paper, from which the user
    // prints, and returns when the window closes; the program's other windows go on working meanwhile. While
    // a preview of this report is open, a further call brings it to the front, shows the list anew, and
    // returns at once.
    void Preview(QWidget* parent = nullptr);
    // The open preview window, if any.
    ReportPreview* OpenPreview() const;

private:
    friend class ReportGeneration;
    std::vector<std::unique_ptr<ReportBand>> bands_;
    QPointer<ReportPreview> preview_;
    QPageLayout paper_;
};

// Paper size, orientation and origin of a printer or PDF writer set to the report's paper.
void SetUpPagedDevice(QPagedPaintDevice& device, const Report& report);

// The paper of the system's default printer, A4 when there is no printer or it names none.
QPageSize DefaultPaper();
// While set, DefaultPaper answers what the hook does, so that a test does not depend on the machine's
// printers.
void SetDefaultPaperHook(std::function<QPageSize()> hook);

} // namespace platform
