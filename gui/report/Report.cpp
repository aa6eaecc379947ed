// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/report/Report.h"

#include "gui/platform/WindowPlacement.h"
#include "gui/report/ReportPreview.h"

#include <QEventLoop>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <climits>
#include <type_traits>

namespace platform {

namespace {
constexpr double MmPerInch = 25.4;
// Width of ruled lines on paper; PaintPage scales it by the vertical resolution, so at 300 dpi a
// line is about 2.95 device units wide.
constexpr double LineWidthMm = 0.25;

// Empty until SetDefaultPaperHook is called; an empty function makes DefaultPaper ask the system's
// default printer instead.
std::function<QPageSize()>& DefaultPaperHook() {
    static std::function<QPageSize()> hook;
    return hook;
}
} // namespace

// One run of the handlers, from OnBeforePrint to wherever the caller stops. The data is read lazily: a
// row is asked for (OnNeedData) only when a detail band is about to be laid out, or when the caller needs
// to know whether a further page exists.
class ReportGeneration {
public:
    // OnBeforePrint runs here, so each generation calls it exactly once before any data is asked
    // for; a refusal, a missing detail band or one of no height ends the data at once, and
    // OnNeedData is never called.
    explicit ReportGeneration(Report& report) : report_(report), detail_(report.Band(BandKind::Detail)) {
        bool printReport = true;
        if (report_.OnBeforePrint) report_.OnBeforePrint(&report_, printReport);
        printing_ = printReport;
        // Without a detail band there is nowhere to put rows, so none are asked for.
        if (!printing_ || !detail_ || detail_->Height <= 0) state_ = Data::Ended;
    }

    bool Printing() const { return printing_; }

    // Whether a row is waiting to be laid out; asks for one when that is not yet known.
    bool MoreRows() {
        // Unknown means the next row has not been asked for; Pending means OnNeedData answered
        // true and that row is not yet laid out, so repeated calls fetch nothing more.
        if (state_ == Data::Unknown) state_ = Fetch() ? Data::Pending : Data::Ended;
        return state_ == Data::Pending;
    }

    // With PrintIfEmpty and no rows only page 1 exists: after it pagesDone_ is 1 and MoreRows
    // stays false.
    bool HasPage() { return printing_ && (MoreRows() || (pagesDone_ == 0 && report_.PrintIfEmpty)); }

    // Passes over up to count rows, a waiting one first; returns how many there were.
    long long SkipRows(long long count) {
        if (count <= 0 || state_ == Data::Ended) return 0;
        long long done = 0;
        // The waiting row was already fetched, so it counts as one passed over without another
        // handler call.
        if (state_ == Data::Pending) {
            state_ = Data::Unknown;
            done = 1;
        }
        if (done < count) {
            const long long want = count - done;
            long long got = 0;
            if (report_.OnSkipData) {
                // The handler's answer is kept within 0..want: for want 5, a return of 7 counts as
                // 5 and -1 as 0.
                got = std::clamp(report_.OnSkipData(&report_, want), 0LL, want);
            } else {
                while (got < want && Fetch())
                    ++got;
            }
            done += got;
            // Fewer rows than asked means the data ended; otherwise the state stays Unknown and
            // the next MoreRows fetches afresh.
            if (got < want) state_ = Data::Ended;
        }
        return done;
    }

    // Passes over the next count pages; false when the data ends before their last row.
    bool SkipPages(int count) {
        long long rows = 0;
        // Summed page by page because page 1 holds more rows when FirstPageHeader is false; with
        // count 0 the sum is 0, SkipRows(0) gives 0, and the result is true.
        for (int i = 1; i <= count; ++i)
            rows += report_.RowsOnPage(pagesDone_ + i);
        pagesDone_ += count;
        return SkipRows(rows) == rows;
    }

    // Lays the next page out into page, which must be empty.
    void LayoutNext(ReportPage& page) {
        // Numbered after the pages passed over, so the page laid out after SkipPages(2) is page 3.
        page.Number = ++pagesDone_;
        const double left = report_.Margins.left();
        const double width = report_.PrintableWidth();
        double top = report_.Margins.top();
        auto place = [&](const ReportBand* band, double y) { band->Place(page, QPointF(left, y), width); };

        if (const ReportBand* header = report_.Band(BandKind::PageHeader);
            header && (page.Number > 1 || report_.FirstPageHeader)) {
            place(header, top);
            top += header->Height;
        }
        if (const ReportBand* columns = report_.Band(BandKind::ColumnHeader)) {
            place(columns, top);
            top += columns->Height;
        }
        const long long capacity = report_.RowsOnPage(page.Number);
        // Each pass asks for a row through MoreRows, whose OnNeedData sets the band's captions,
        // then places the band, copying those captions into the page, and only then resets to
        // Unknown so the next pass fetches a new row.
        for (long long i = 0; i < capacity && MoreRows(); ++i) {
            place(detail_, top);
            top += detail_->Height;
            state_ = Data::Unknown;
        }
        // The footer is held at the bottom of the page; whether this page is the last is asked only when
        // the report leaves the last page without a footer.
        if (const ReportBand* footer = report_.Band(BandKind::PageFooter);
            footer && (report_.LastPageFooter || MoreRows()))
            place(footer, report_.PageHeight() - report_.Margins.bottom() - footer->Height);
    }

private:
    enum class Data { Unknown, Pending, Ended };

    bool Fetch() {
        bool more = false;
        if (report_.OnNeedData) report_.OnNeedData(&report_, more);
        return more;
    }

    Report& report_;
    const ReportBand* detail_;
    bool printing_ = false;
    Data state_ = Data::Unknown;
    int pagesDone_ = 0;
};

void PaintPage(QPainter& painter, const ReportPage& page) {
    QPaintDevice* device = painter.device();
    // Device units per millimetre: a 300 dpi printer gives 300/25.4, about 11.81.
    const double sx = device->logicalDpiX() / MmPerInch;
    const double sy = device->logicalDpiY() / MmPerInch;
    auto toDevice = [&](const QRectF& r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::black);
    for (const ReportPage::Item& item : page.Items) {
        QRectF box = toDevice(item.Box);
        if (item.What == ReportPage::Item::Picture) {
            painter.drawImage(box, item.Image);
            continue;
        }
        // The font is bound to device so that its point size resolves at the device's resolution
        // rather than the screen's.
        const QFont font(item.Font, device);
        const QFontMetricsF metrics(font, device);
        // A zero height becomes one line of the font; a zero width is measured from the caption
        // after eliding it to MaxWidth, so auto-sized labels fit their text on each device.
        if (box.height() <= 0) box.setHeight(metrics.height());
        QString caption = item.Caption;
        if (box.width() <= 0) {
            if (item.MaxWidth > 0) caption = metrics.elidedText(caption, Qt::ElideRight, item.MaxWidth * sx);
            box.setWidth(metrics.horizontalAdvance(caption));
        }
        // The white fill hides items painted earlier, since items are painted in list order.
        if (item.Opaque) painter.fillRect(box, Qt::white);
        painter.setFont(font);
        painter.drawText(box, item.Flags | Qt::TextDontClip, caption);
    }
    QPen pen(Qt::black);
    pen.setWidthF(LineWidthMm * sy);
    painter.setPen(pen);
    for (const QLineF& line : page.Lines)
        painter.drawLine(QLineF(line.x1() * sx, line.y1() * sy, line.x2() * sx, line.y2() * sy));
    painter.restore();
}

QImage RenderPageImage(const Report& report, const ReportPage& page, double pixelsPerMm) {
    QImage image(qRound(report.PageWidth() * pixelsPerMm), qRound(report.PageHeight() * pixelsPerMm),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    // At screen resolutions glyph advances are whole pixels and lines of text grow wider than on paper.
    // The page is therefore laid out at a printer's resolution and scaled down to the image.
    constexpr double LayoutDpi = 1200;
    // 1200 dpi is 47244 dots per metre; PaintPage reads this resolution back from the image and
    // lays out at about 47.24 units per mm.
    const int dotsPerMeter = qRound(LayoutDpi / MmPerInch * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The painter then brings those units down to pixels: at 4 pixels per mm the scale is 4 /
    // 47.244, about 0.085, and an A4 page fills 840 x 1188 pixels.
    const double scale = pixelsPerMm / (dotsPerMeter / 1000.0);
    painter.scale(scale, scale);
    PaintPage(painter, page);
    painter.end();
    // Back to the resolution the pixels have, for whoever reads it from the image.
    image.setDotsPerMeterX(qRound(pixelsPerMm * 1000));
    image.setDotsPerMeterY(qRound(pixelsPerMm * 1000));
    return image;
}

void ReportLabel::Place(ReportPage& page, QPointF origin) const {
    ReportPage::Item item;
    // With AutoSize the box gets zero width, so PaintPage measures the caption; a zero Height
    // passes through and becomes the line height there.
    item.Box = QRectF(origin.x() + Left, origin.y() + Top, AutoSize ? 0 : Width, Height);
    // AutoSize ignores Alignment and WordWrap: the text always starts at the top left on one line.
    item.Flags = AutoSize
                     ? int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine)
                     : int(Alignment | Qt::AlignTop | (WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine));
    item.Opaque = !Transparent;
    item.MaxWidth = AutoSize ? MaxWidth : 0;
    item.Font = Font;
    item.Caption = Caption;
    page.Items.push_back(std::move(item));
}

void ReportImage::Place(ReportPage& page, QPointF origin) const {
    ReportPage::Item item;
    item.What = ReportPage::Item::Picture;
    item.Box = QRectF(origin.x() + Left, origin.y() + Top, Width, Height);
    item.Image = Picture;
    page.Items.push_back(std::move(item));
}

void ReportPageNumber::Place(ReportPage& page, QPointF origin) const {
    // The copy is a plain label with this element's settings; naming ReportLabel::Place keeps the
    // call from coming back to this override.
    ReportLabel label(*this);
    label.Caption = Text + QString::number(page.Number);
    label.ReportLabel::Place(page, origin);
}

template <class T>
T* ReportBand::Add(double left, double top) {
    // The band owns the element and the returned pointer lives as long as the band. Labels, page
    // numbers included, take a copy of DefaultFont as it is now, so later changes reach only
    // elements added afterwards.
    auto element = std::make_unique<T>();
    element->Left = left;
    element->Top = top;
    if constexpr (std::is_base_of_v<ReportLabel, T>) element->Font = report_.DefaultFont;
    T* raw = element.get();
    elements_.push_back(std::move(element));
    return raw;
}

ReportLabel* ReportBand::AddLabel(double left, double top, const QString& caption) {
    ReportLabel* label = Add<ReportLabel>(left, top);
    label->Caption = caption;
    return label;
}

ReportLabel* ReportBand::AddBox(double left, double top, double width, double height,
                                const QString& caption) {
    ReportLabel* label = AddLabel(left, top, caption);
    label->AutoSize = false;
    label->Width = width;
    label->Height = height;
    label->WordWrap = true;
    label->Alignment = Qt::AlignHCenter;
    return label;
}

ReportImage* ReportBand::AddImage(double left, double top, double width, double height,
                                  const QImage& picture) {
    ReportImage* image = Add<ReportImage>(left, top);
    image->Width = width;
    image->Height = height;
    image->Picture = picture;
    return image;
}

ReportPageNumber* ReportBand::AddPageNumber(double left, double top) {
    return Add<ReportPageNumber>(left, top);
}

void ReportBand::Place(ReportPage& page, QPointF origin, double width) const {
    for (const auto& element : elements_)
        element->Place(page, origin);
    // Rules span the width given, whatever the elements cover; the bottom rule lies Height below
    // the band's top.
    if (LineTop) page.Lines.emplace_back(origin.x(), origin.y(), origin.x() + width, origin.y());
    if (LineBottom) {
        const double y = origin.y() + Height;
        page.Lines.emplace_back(origin.x(), y, origin.x() + width, y);
    }
}

Report::Report(QString title)
    : Title(std::move(title)), DefaultFont(QStringLiteral("Arial")),
      paper_(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()) {
    DefaultFont.setPointSizeF(8);
}

Report::~Report() {
    // preview_ is null once the window has been destroyed, and deleting null does nothing;
    // otherwise the open preview window is deleted with the report it shows.
    delete preview_.data();
}

ReportBand* Report::AddBand(BandKind kind, double height) {
    auto band = std::make_unique<ReportBand>(*this, kind, height);
    ReportBand* raw = band.get();
    // A band of the same kind is replaced where it stands; the old band and its elements are
    // destroyed, so pointers returned for them earlier no longer hold.
    auto same = std::find_if(bands_.begin(), bands_.end(), [&](const auto& b) { return b->Kind == kind; });
    if (same != bands_.end())
        *same = std::move(band);
    else
        bands_.push_back(std::move(band));
    return raw;
}

const ReportBand* Report::Band(BandKind kind) const {
    for (const auto& band : bands_)
        if (band->Kind == kind) return band.get();
    return nullptr;
}

void Report::SetPaper(const QPageSize& paper, QPageLayout::Orientation orientation) {
    // The report places everything itself, within its own margins.
    paper_ = QPageLayout(paper, orientation, QMarginsF());
}

double Report::PageWidth() const {
    return paper_.fullRect(QPageLayout::Millimeter).width();
}

double Report::PageHeight() const {
    return paper_.fullRect(QPageLayout::Millimeter).height();
}

double Report::PrintableWidth() const {
    return BandWidth > 0 ? BandWidth : PageWidth() - Margins.left() - Margins.right();
}

long long Report::RowsOnPage(int page) const {
    // Example: A4 height 297 less margins 10 and 10 leaves 277; header 20, column header 10 and
    // footer 10 leave 237; a 5 mm detail band gives 47 rows. The 1e-9 keeps an exact fit computed
    // as 39.9999999 from dropping to 39.
    const ReportBand* detail = Band(BandKind::Detail);
    if (!detail || detail->Height <= 0) return 0;
    double room = PageHeight() - Margins.top() - Margins.bottom();
    if (const ReportBand* header = Band(BandKind::PageHeader); header && (page > 1 || FirstPageHeader))
        room -= header->Height;
    for (BandKind kind : {BandKind::ColumnHeader, BandKind::PageFooter})
        if (const ReportBand* band = Band(kind)) room -= band->Height;
    // Every page takes at least one row, so that a generation always gets on.
    return std::max(1LL, static_cast<long long>(room / detail->Height + 1e-9));
}

int Report::CountPages() {
    ReportGeneration generation(*this);
    if (!generation.Printing()) return 0;
    // LLONG_MAX passes over every row: one OnSkipData call when it is set, otherwise one
    // OnNeedData call per row.
    long long rows = generation.SkipRows(LLONG_MAX);
    if (rows == 0) return PrintIfEmpty ? 1 : 0;
    const long long first = RowsOnPage(1);
    if (rows <= first) return 1;
    const long long further = RowsOnPage(2);
    // With 47 rows on page 1 and 47 on later pages, 100 rows give 1 + (53 + 46) / 47 = 3 pages,
    // holding 47, 47 and 6; the count is capped at INT_MAX.
    return static_cast<int>(std::min<long long>(INT_MAX, 1 + (rows - first + further - 1) / further));
}

std::optional<ReportPage> Report::LayoutPage(int page) {
    ReportGeneration generation(*this);
    // Each call is a new generation: OnBeforePrint runs again and the rows before the page are
    // passed over from the start.
    if (page < 1 || !generation.SkipPages(page - 1) || !generation.HasPage()) return std::nullopt;
    ReportPage laidOut;
    generation.LayoutNext(laidOut);
    return laidOut;
}

int Report::PrintPages(QPaintDevice& device, const std::function<bool()>& newPage, int fromPage, int toPage,
                       const std::function<bool(int)>& progress) {
    ReportGeneration generation(*this);
    const int first = std::max(1, fromPage);
    if (!generation.SkipPages(first - 1)) return 0;
    QPainter painter;
    int painted = 0;
    // A toPage of 0 or below runs to the last page; the loop also ends when HasPage finds no rows
    // left.
    for (int number = first; (toPage <= 0 || number <= toPage) && generation.HasPage(); ++number) {
        if (progress && !progress(number)) {
            // A cancelled print job is withdrawn rather than sent with the pages so far.
            if (auto* printer = dynamic_cast<QPrinter*>(&device); printer && painted > 0) printer->abort();
            break;
        }
        ReportPage page;
        generation.LayoutNext(page);
        // The painter begins on the device only for the first page, so a report without pages
        // never opens it, and a failed begin returns -1; newPage is called only between pages.
        if (painted == 0) {
            if (!painter.begin(&device)) return -1;
        } else if (!newPage()) {
            break;
        }
        PaintPage(painter, page);
        ++painted;
    }
    return painted;
}

int Report::Print(QPagedPaintDevice& device, int fromPage, int toPage,
                  const std::function<bool(int)>& progress) {
    return PrintPages(
        device, [&] { return device.newPage(); }, fromPage, toPage, progress);
}

void Report::Preview(QWidget* parent) {
    // A second call made while the nested loop below is still running lands here and returns
    // without waiting.
    if (preview_) {
        preview_->Refresh();
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    auto* window = new ReportPreview(*this, parent);
    preview_ = window;
    // The nested event loop keeps the other windows working and returns once the window is
    // destroyed, which also clears preview_.
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    ShowMaximized(*window);
    loop.exec();
}

ReportPreview* Report::OpenPreview() const {
    return preview_.data();
}

void SetUpPagedDevice(QPagedPaintDevice& device, const Report& report) {
    device.setPageLayout(report.Paper());
    // Printers keep their own least margins unless told that the report places everything itself.
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->setFullPage(true);
}

QPageSize DefaultPaper() {
    if (const auto& hook = DefaultPaperHook()) return hook();
    const QPageSize paper = QPrinterInfo::defaultPrinter().defaultPageSize();
    return paper.isValid() ? paper : QPageSize(QPageSize::A4);
}

void SetDefaultPaperHook(std::function<QPageSize()> hook) {
    DefaultPaperHook() = std::move(hook);
}

} // namespace platform
