// SPDX-License-Identifier: GPL-3.0-or-later
// Preview of the printed device list over a generated list: time to the first page on screen, to the last
// page, and, as an anchor, the time that walking every row through the need-data handler takes (what a
// preview that laid out every page first would pay at the least); then the peak memory of the process.
// Usage: bench_report ROWS [--catalogue FILE] [--png FILE] [--window FILE] [--pdf FILE]
// Rows are generated, or with --catalogue the first ROWS rows of that catalogue's full list, made by the
// browser's row producer. The files get page 1 as an image, the preview window as an image, the whole
// report as PDF.
#include "core/browser/DeviceBrowser.h"
#include "gui/output/DeviceRpt.h"
#include "gui/report/ReportPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Rows made on demand, as the main window makes them: nothing is stored per row.
class GeneratedRows : public chip::DeviceRowSource {
public:
    explicit GeneratedRows(size_t count) : count_(count) {}
    size_t RowCount() const override { return count_; }
    chip::DeviceRow Row(size_t i) const override {
        static const char* const Makers[] = {
            "Atmel", "Microchip", "STMicroelectronics", "Texas Instruments", "Winbond", "Macronix",
            "NXP",   "Renesas"};
        chip::DeviceRow row;
        const std::string n = std::to_string(i);
        row.Text = {Makers[i % 8],
                    "AT" + n + "C51-24PC",
                    i % 3 ? "DIP40" : "PLCC44/TQFP44",
                    i % 5 ? "" : "DB-40",
                    i % 7 ? "" : "CV-PLCC44-DIP40",
                    "ADP" + std::to_string(i % 50),
                    std::to_string(i % 4 + 1),
                    "Microcontroller"};
        return row;
    }
    std::string_view VersionText() const override { return "3.14 (generated)"; }

private:
    size_t count_;
};

// The first rows of a catalogue's full list, as the main window shows them before any filter.
class CatalogueRows : public chip::DeviceRowSource {
public:
    CatalogueRows(const std::string& path, size_t limit) {
        chip::LoadChipBin loader(cat_, "", nullptr);
        loader.FilePath = path;
        loader.Execute();
        browser_ = std::make_unique<chip::DeviceBrowser>(cat_);
        browser_->BuildCandidates(chip::AllPositions(cat_));
        browser_->RunNameSearch("", false);
        count_ = std::min(limit, browser_->RowCount());
    }
    size_t RowCount() const override { return count_; }
    chip::DeviceRow Row(size_t i) const override { return browser_->Row(i); }
    std::string_view VersionText() const override { return cat_.VersionText(); }

private:
    chip::Catalogue cat_;
    std::unique_ptr<chip::DeviceBrowser> browser_;
    size_t count_ = 0;
};

// Resident memory now, in MB.
double ResidentMb() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

double Ms(QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: bench_report ROWS [--catalogue FILE] [--png FILE] [--window FILE] [--pdf FILE]\n");
        return 2;
    }
    const size_t count = std::stoull(argv[1]);
    std::unique_ptr<chip::DeviceRowSource> source = std::make_unique<GeneratedRows>(count);
    for (int i = 2; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--catalogue")
            source = std::make_unique<CatalogueRows>(argv[i + 1], count);
    const chip::DeviceRowSource& rows = *source;
    TQRListForm report(rows);

    const double before = ResidentMb();
    QElapsedTimer timer;
    timer.start();
    auto* preview = new platform::ReportPreview(report);
    preview->showMaximized();
    QCoreApplication::processEvents();
    const double firstPage = Ms(timer);

    timer.restart();
    preview->ShowPage(preview->PageCount());
    QCoreApplication::processEvents();
    const double lastPage = Ms(timer);

    // The anchor: every row through the need-data handler, none laid out.
    timer.restart();
    auto skip = std::move(report.OnSkipData);
    report.OnSkipData = nullptr;
    const int pages = report.CountPages();
    report.OnSkipData = std::move(skip);
    const double walkAll = Ms(timer);

    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const QString file = QString::fromLocal8Bit(argv[i + 1]);
        if (option == "--png") {
            const auto page = report.LayoutPage(1);
            if (page) platform::RenderPageImage(report, *page, 150 / 25.4).save(file);
        } else if (option == "--window") {
            preview->ShowPage(1);
            preview->grab().save(file);
        } else if (option == "--pdf") {
            QPdfWriter writer(file);
            platform::SetUpPagedDevice(writer, report);
            writer.setTitle(report.Title);
            report.Print(writer);
        }
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%10zu %8d %14.1f %13.1f %17.1f %15.1f %13.1f\n", rows.RowCount(), pages, firstPage, lastPage,
                walkAll, before, usage.ru_maxrss / 1024.0);
    delete preview;
    return 0;
}
