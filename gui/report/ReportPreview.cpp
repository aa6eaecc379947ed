// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/report/ReportPreview.h"

#include "gui/platform/MessageBox.h"
#include "gui/platform/SaveDialog.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

namespace platform {

namespace {
// Zoom factors offered in the box and stepped through by Zoom In and Zoom Out; they must stay
// ascending, because ZoomStep searches them by binary search and SetZoom clamps to the first and
// last.
constexpr double Zooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// Room left around the page when it is fitted into the view, in pixels.
constexpr int FitMargin = 24;
} // namespace

// The report is held by reference, so it must outlive this window, which deletes itself when
// closed.
ReportPreview::ReportPreview(Report& report, QWidget* parent) : QMainWindow(parent), report_(report) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(report_.Title);

    pageView_ = new QLabel;
    pageView_->setAlignment(Qt::AlignCenter);
    pageView_->setFrameShape(QFrame::Box);
    pageView_->setBackgroundRole(QPalette::Base);
    pageView_->setAutoFillBackground(true);
    scroll_ = new QScrollArea;
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setWidget(pageView_);
    setCentralWidget(scroll_);

    BuildToolBar();
    resize(900, 1000);
    // Set on the report directly rather than through SetPaper, so the layout below is the only one
    // and no printer is created yet.
    report_.SetPaper(DefaultPaper());
    ShowPage(1);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::BuildToolBar() {
    QToolBar* bar = addToolBar(tr("Preview"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Adds one action; SP_CustomBase stands for no icon, and an empty key sequence leaves the
    // action without a shortcut.
    auto add = [&](const QString& text, QStyle::StandardPixmap icon, const QKeySequence& key, auto slot) {
        QAction* action =
            bar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon), text);
        if (!key.isEmpty()) action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    add(tr("Zoom Out"), QStyle::SP_CustomBase, QKeySequence::ZoomOut, [this] { ZoomStep(-1); });
    zoomBox_ = new QComboBox;
    // The fit modes carry -2 and -1 as data, values no zoom factor can take; the activated handler
    // and SetFit find them again by those values.
    zoomBox_->addItem(tr("Whole Page"), -2.0);
    zoomBox_->addItem(tr("Page Width"), -1.0);
    for (double zoom : Zooms)
        zoomBox_->addItem(QStringLiteral("%1 %").arg(qRound(zoom * 100)), zoom);
    zoomBox_->setCurrentIndex(zoomBox_->findData(1.0));
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        const double value = zoomBox_->itemData(index).toDouble();
        if (value == -2.0)
            SetFit(Fit::WholePage);
        else if (value == -1.0)
            SetFit(Fit::PageWidth);
        else
            SetZoom(value);
    });
    bar->addWidget(zoomBox_);
    add(tr("Zoom In"), QStyle::SP_CustomBase, QKeySequence::ZoomIn, [this] { ZoomStep(1); });
    bar->addSeparator();

    first_ = add(tr("First"), QStyle::SP_MediaSkipBackward, QKeySequence(Qt::CTRL | Qt::Key_Home),
                 [this] { ShowPage(1); });
    prior_ = add(tr("Prior"), QStyle::SP_MediaSeekBackward, QKeySequence(Qt::Key_PageUp),
                 [this] { ShowPage(current_ - 1); });
    pageBox_ = new QSpinBox;
    // The value changes only when an entry is committed, so typing 12 does not lay out page 1 on
    // the way; the handler also skips the page already in view.
    pageBox_->setKeyboardTracking(false);
    pageBox_->setAccelerated(true);
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != current_) ShowPage(value);
    });
    bar->addWidget(pageBox_);
    pageCountLabel_ = new QLabel;
    pageCountLabel_->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(pageCountLabel_);
    next_ = add(tr("Next"), QStyle::SP_MediaSeekForward, QKeySequence(Qt::Key_PageDown),
                [this] { ShowPage(current_ + 1); });
    last_ = add(tr("Last"), QStyle::SP_MediaSkipForward, QKeySequence(Qt::CTRL | Qt::Key_End),
                [this] { ShowPage(INT_MAX); });
    bar->addSeparator();

    add(tr("Printer Setup..."), QStyle::SP_CustomBase, QKeySequence(), [this] { PrinterSetup(); });
    print_ = add(tr("Print..."), QStyle::SP_CustomBase, QKeySequence::Print, [this] { Print(); });
    savePdf_ =
        add(tr("Save as PDF..."), QStyle::SP_DialogSaveButton, QKeySequence(), [this] { SavePdfAs(); });
    bar->addSeparator();
    add(tr("Close"), QStyle::SP_DialogCloseButton, QKeySequence(Qt::Key_Escape), [this] { close(); });
}

void ReportPreview::ShowPage(int number) {
    // A print in progress owns the report's handlers until it ends; a generation now would reset them.
    if (printing_) return;
    // Each call reads the data anew: the page count and the page follow the list as it is now.
    pageCount_ = report_.CountPages();
    // With no pages the range is 1 to 1, so current_ becomes 1 and shown_ stays empty; asking for
    // page 9 of 5 shows page 5.
    current_ = std::clamp(number, 1, std::max(1, pageCount_));
    shown_.reset();
    if (pageCount_ > 0) shown_ = report_.LayoutPage(current_);
    UpdateControls();
    RenderShown();
}

void ReportPreview::UpdateControls() {
    // Blocked so that setRange and setValue, which can change the value, do not call ShowPage
    // again.
    const QSignalBlocker blocker(pageBox_);
    pageBox_->setRange(1, std::max(1, pageCount_));
    pageBox_->setValue(current_);
    pageBox_->setEnabled(pageCount_ > 1);
    pageCountLabel_->setText(tr("of %1").arg(pageCount_));
    first_->setEnabled(current_ > 1);
    prior_->setEnabled(current_ > 1);
    // With no pages current_ is 1, so every paging action is disabled.
    next_->setEnabled(current_ < pageCount_);
    last_->setEnabled(current_ < pageCount_);
    print_->setEnabled(pageCount_ > 0);
    savePdf_->setEnabled(pageCount_ > 0);
}

void ReportPreview::SetZoom(double factor) {
    fit_ = Fit::None;
    // findData matches only exact table values, so a factor such as 0.6 leaves the box on its
    // previous entry.
    zoom_ = std::clamp(factor, Zooms[0], std::end(Zooms)[-1]);
    const int index = zoomBox_->findData(zoom_);
    if (index >= 0) zoomBox_->setCurrentIndex(index);
    RenderShown();
}

void ReportPreview::SetFit(Fit fit) {
    fit_ = fit;
    if (fit != Fit::None) zoomBox_->setCurrentIndex(zoomBox_->findData(fit == Fit::WholePage ? -2.0 : -1.0));
    RenderShown();
}

void ReportPreview::ZoomStep(int direction) {
    // The 1e-6 keeps a zoom already in the table from matching itself. From 1.0, up finds 1.25,
    // and down finds the 1.0 entry and steps back to 0.75. From a fitted 0.6, up gives 0.75 and
    // down 0.5. Past either end the step leaves the table and the zoom stays.
    const double* step = direction > 0
                             ? std::upper_bound(std::begin(Zooms), std::end(Zooms), zoom_ + 1e-6)
                             : std::lower_bound(std::begin(Zooms), std::end(Zooms), zoom_ - 1e-6) - 1;
    if (step >= std::begin(Zooms) && step < std::end(Zooms)) SetZoom(*step);
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Only a fitted zoom depends on the viewport size.
    if (fit_ != Fit::None) RenderShown();
}

void ReportPreview::RenderShown() {
    if (!shown_) {
        pageView_->setPixmap(QPixmap());
        pageView_->setText(tr("The report has no pages."));
        pageView_->adjustSize();
        return;
    }
    // At zoom 1 the page is shown at its millimetre size on the logical dpi: at 96 dpi, about 3.78
    // pixels per millimetre.
    const double dpi = logicalDpiX();
    const double pixelsPerMmAt100 = dpi / 25.4;
    if (fit_ != Fit::None) {
        // For example, a room 776 pixels wide and a 210 mm page (793.7 pixels at 96 dpi) give a
        // Page Width zoom of about 0.98. Whole Page takes the smaller of the two ratios, and 0.05
        // is the floor for a tiny viewport. The fitted value stays in zoom_, so ZoomStep starts
        // from it.
        const QSize room = scroll_->viewport()->size() - QSize(FitMargin, FitMargin);
        const double byWidth = room.width() / (report_.PageWidth() * pixelsPerMmAt100);
        const double byHeight = room.height() / (report_.PageHeight() * pixelsPerMmAt100);
        zoom_ = std::max(0.05, fit_ == Fit::PageWidth ? byWidth : std::min(byWidth, byHeight));
    }
    const QImage image = RenderPageImage(report_, *shown_, pixelsPerMmAt100 * zoom_);
    pageView_->setPixmap(QPixmap::fromImage(image));
    pageView_->adjustSize();
}

QPrinter& ReportPreview::Printer() {
    if (!printer_) {
        // Created on first use; the settings below apply only at creation, so choices made later
        // in its dialogs stay for later prints from this window.
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        SetUpPagedDevice(*printer_, report_);
        printer_->setDocName(report_.Title);
        printer_->setCopyCount(1);
        printer_->setDuplex(QPrinter::DuplexNone);
        printer_->setPrintRange(QPrinter::AllPages);
    }
    return *printer_;
}

void ReportPreview::SetPaper(const QPageSize& paper, QPageLayout::Orientation orientation) {
    report_.SetPaper(paper, orientation);
    // An existing printer is kept on the report's paper. Refresh then counts and lays out again,
    // so the count may change and the current page is clamped to it.
    if (printer_) SetUpPagedDevice(*printer_, report_);
    Refresh();
}

void ReportPreview::PrinterSetup() {
    QPrinter& printer = Printer();
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QPageLayout chosen = printer.pageLayout();
    SetPaper(chosen.pageSize(), chosen.orientation());
}

bool ReportPreview::RunWithProgress(const QString& text,
                                    const std::function<int(const std::function<bool(int)>&)>& job,
                                    int* pages) {
    // The maximum is at least 1 so that an empty report still gives the dialog a range; the dialog
    // appears only if the job runs past half a second.
    QProgressDialog progress(text, tr("Cancel"), 0, std::max(1, pageCount_), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool cancelled = false;
    // printing_ is true for the job's whole run and is restored on return, so a ShowPage reached
    // while the progress dialog handles events returns at once.
    const QScopedValueRollback<bool> busy(printing_, true);
    *pages = job([&](int page) {
        // Clamped because pageCount_ was counted before the job began; once Cancel is pressed the
        // callback returns false to the job.
        progress.setValue(std::min(page, progress.maximum()));
        cancelled = progress.wasCanceled();
        return !cancelled;
    });
    return !cancelled;
}

int ReportPreview::PrintTo(QPrinter& printer) {
    printer.setDocName(report_.Title);
    // The pages go on the paper the printer holds, which its dialog may have changed.
    const QPageLayout held = printer.pageLayout();
    // If the dialog chose other paper, the report and the preview take it first, so the printed
    // pages match the pages then shown.
    if (!held.pageSize().isEquivalentTo(report_.Paper().pageSize()) ||
        held.orientation() != report_.Paper().orientation())
        SetPaper(held.pageSize(), held.orientation());
    // Needed as well, because SetPaper sets up only printer_, and printer may be another device.
    SetUpPagedDevice(printer, report_);
    int from = 0;
    int to = 0;
    // Outside a page range, from and to stay 0, the same values SaveAsPdf passes for the whole
    // report.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    int pages = 0;
    RunWithProgress(
        tr("Printing..."),
        [&](const std::function<bool(int)>& progress) { return report_.Print(printer, from, to, progress); },
        &pages);
    return pages;
}

void ReportPreview::Print() {
    // The page count in the dialog is that of the list as it is now.
    pageCount_ = report_.CountPages();
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, std::max(1, pageCount_));
    if (dialog.exec() != QDialog::Accepted) return;
    // A negative count means the printer did not start; a cancelled print shows no message.
    if (PrintTo(printer) < 0)
        MessageDlg(tr("Cannot print %1: the printer could not be started.").arg(report_.Title),
                   MsgType::Error, Buttons::Ok, this);
}

void ReportPreview::SavePdfAs() {
    SaveDialogOptions options;
    options.Title = tr("Save Report as PDF");
    options.DefaultSuffix = QStringLiteral("pdf");
    options.InitialName = report_.Title;
    options.NameFilters = {tr("PDF File (*.pdf)"), QStringLiteral("*.* (*)")};
    if (std::optional<QString> path = RunSaveDialog(options, this)) SaveAsPdf(*path);
}

bool ReportPreview::SaveAsPdf(const QString& path) {
    auto fail = [&](const QString& reason) {
        MessageDlg(tr("Cannot save %1: %2").arg(path, reason), MsgType::Error, Buttons::Ok, this);
        return false;
    };
    // QSaveFile replaces the target only on commit, so a failed or cancelled save leaves any old
    // file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    pageCount_ = report_.CountPages();
    int pages = 0;
    bool complete = false;
    {
        QPdfWriter writer(&file);
        SetUpPagedDevice(writer, report_);
        writer.setTitle(report_.Title);
        writer.setCreator(QCoreApplication::applicationName());
        complete = RunWithProgress(
            tr("Saving..."),
            [&](const std::function<bool(int)>& progress) { return report_.Print(writer, 0, 0, progress); },
            &pages);
    }
    if (!complete || pages <= 0) {
        file.cancelWriting();
        // A cancel returns false without a message; a finished run with no pages reports that the
        // report is empty.
        return complete ? fail(tr("the report has no pages")) : false;
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

} // namespace platform
