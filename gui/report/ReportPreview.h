// SPDX-License-Identifier: GPL-3.0-or-later
// The report engine's preview window: one page at a time, zoom, paging, printer setup, printing and saving
// as PDF. Pages are laid out when they are shown, each by a generation of its own, so that a report of any
// length opens at once and holds no more than the page in view. It opens on the default printer's paper;
// the printer setup and the print dialog may change it, and the pages are then laid out on the new paper.
#pragma once

#include "gui/report/Report.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QAction;

namespace platform {

class ReportPreview : public QMainWindow {
    Q_OBJECT
public:
    // Titled with the report's title; sets the report to the default printer's paper; deletes itself when
    // closed.
    explicit ReportPreview(Report& report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return current_; }
    // The page in view, or null when the report has no pages.
    const ReportPage* ShownPage() const { return shown_ ? &*shown_ : nullptr; }
    double Zoom() const { return zoom_; }

    // Counts the pages again and shows the page number given (kept within the pages there are).
    void ShowPage(int number);
    void Refresh() { ShowPage(current_); }
    // A zoom factor (1 is 100 %), or one of the fitting modes.
    void SetZoom(double factor);
    enum class Fit { None, PageWidth, WholePage };
    void SetFit(Fit fit);

    // What the printer setup does once its dialog is accepted: the report and the printer take the paper,
    // and the page count and the page in view are laid out anew on it.
    void SetPaper(const QPageSize& paper, QPageLayout::Orientation orientation = QPageLayout::Portrait);
    // The printer the window prints to, set to the report's paper and job name on first use.
    QPrinter& Printer();
    // What the print command does once its dialog is accepted: a new generation on printer, on the paper
    // it holds (taken as SetPaper does when it differs), within the printer's page range. Returns the
    // number of pages printed (-1: the printer could not start).
    int PrintTo(QPrinter& printer);
    // What "Save as PDF..." does once a name is chosen: the whole report as a PDF file, which replaces an
    // old file only when complete. Shows an error box and returns false on failure.
    bool SaveAsPdf(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildToolBar();
    void UpdateControls();
    void RenderShown();
    void PrinterSetup();
    void Print();
    void SavePdfAs();
    void ZoomStep(int direction);
    bool RunWithProgress(const QString& text, const std::function<int(const std::function<bool(int)>&)>& job,
                         int* pages);

    Report& report_;
    std::unique_ptr<QPrinter> printer_;
    std::optional<ReportPage> shown_;
    int pageCount_ = 0;
    int current_ = 1;
    double zoom_ = 1.0;
    Fit fit_ = Fit::None;
    bool printing_ = false;

    QScrollArea* scroll_ = nullptr;
    QLabel* pageView_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    QAction* first_ = nullptr;
    QAction* prior_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
    QAction* print_ = nullptr;
    QAction* savePdf_ = nullptr;
};

} // namespace platform
