// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real main window offscreen on a large catalogue and prints one table: start to the first
// painted list, a keystroke in the search box to the repainted list, a header click to the repainted
// sorted list, and the memory of the process, with reading the file as the anchor of the same run.
//
//   bench_window [--catalogue FILE] [--devices N] [--manufacturers N] [--keys N] [--word WORD]
//   bench_window --write FILE [--devices N] [--manufacturers N]   (writes the catalogue and ends)
// Without --catalogue it generates chipgen's catalogue of that size with seed 1: by default the same bytes
// as "chipgen --devices 1000000 --manufacturers 3000 --seed 1", the file bench/load.sh and bench/browser.sh
// measure (build/bench-data/CHIP-1M.BIN).
#include "gui/browser/DeviceListModel.h"
#include "gui/browser/DeviceSelect.h"
#include "gui/platform/MessageBox.h"
#include "tools/chipgen/Generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
    return -1;
}

// Counts paints of a widget, so that a measurement ends when the list has really been drawn.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Processes events until the list has painted once more than before (or 5 s have passed).
void WaitForPaint(PaintCounter& counter, int before) {
    QElapsedTimer guard;
    guard.start();
    while (counter.Paints <= before && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The search text after keystroke k of the sequence: the word typed letter by letter, then erased.
std::string TypedText(const std::string& word, int k) {
    const size_t position = size_t(k) % (2 * word.size());
    return word.substr(0, position < word.size() ? position + 1 : 2 * word.size() - 1 - position);
}

} // namespace

int main(int argc, char* argv[]) {
    std::string catalogue, writeTo, word = "AT28C";
    uint32_t devices = 1000000, manufacturers = 3000;
    int keys = 30;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--catalogue")
            catalogue = value;
        else if (flag == "--write")
            writeTo = value;
        else if (flag == "--devices")
            devices = uint32_t(std::stoul(value));
        else if (flag == "--manufacturers")
            manufacturers = uint32_t(std::stoul(value));
        else if (flag == "--keys")
            keys = std::stoi(value);
        else if (flag == "--word")
            word = value;
    }
    if (manufacturers < 1 || manufacturers > 65535) {
        std::fprintf(stderr, "bench_window: --manufacturers must be 1 to 65535\n");
        return 2;
    }
    const chipgen::Options generated{.Devices = devices, .Manufacturers = manufacturers, .Seed = 1};
    if (!writeTo.empty()) return chipgen::Generate(generated).WriteFile(writeTo) ? 0 : 1;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const std::string bin = folder.path().toStdString() + "/bin";
    std::filesystem::create_directories(bin);
    const std::string chipBin = bin + "/CHIP.BIN";
    if (catalogue.empty()) {
        chipgen::Generate(generated).WriteFile(chipBin);
    } else {
        std::filesystem::copy_file(catalogue, chipBin);
    }
    const double fileMb = double(std::filesystem::file_size(chipBin)) / (1024.0 * 1024.0);

    // Anchor: reading the file once.
    QElapsedTimer t;
    t.start();
    {
        std::ifstream in(chipBin, std::ios::binary);
        std::vector<char> buffer(size_t(std::filesystem::file_size(chipBin)));
        in.read(buffer.data(), std::streamsize(buffer.size()));
    }
    const double readMs = double(t.nsecsElapsed()) / 1e6;

    platform::SetMessageBoxHook(
        [](const QString&, platform::MsgType, platform::Buttons) { return platform::mrOk; });
    // The peak from here on is the program's: generating and reading the catalogue above do not count.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long rssBefore = StatusKb("VmRSS:");

    t.restart();
    TformDeviceSelect window;
    window.SetProgramFolder(folder.path());
    window.resize(1400, 900);
    PaintCounter listPaints;
    window.DeviceList->viewport()->installEventFilter(&listPaints);
    window.show();
    const double loadedMs = double(t.nsecsElapsed()) / 1e6;
    {
        QElapsedTimer guard;
        guard.start();
        while ((window.DeviceListItems()->ItemCount() == 0 || listPaints.Paints == 0) &&
               guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The paint that ran the first search may have drawn the list before its reset: wait for a paint
        // that shows the rows.
        WaitForPaint(listPaints, listPaints.Paints - 1);
    }
    const double startMs = double(t.nsecsElapsed()) / 1e6;
    const size_t rows = size_t(window.DeviceListItems()->ItemCount());
    const long rssStarted = StatusKb("VmRSS:");

    // Keystrokes: type a word letter by letter, then erase it, each followed by the repainted list.
    std::vector<double> keyMs, keyEventMs;
    std::vector<size_t> keyRows;
    std::vector<int> keyPaints; // paints of the list until the measure ended
    for (int k = 0; k < keys; ++k) {
        const size_t position = size_t(k) % (2 * word.size());
        const int before = listPaints.Paints;
        t.restart();
        if (position < word.size()) {
            QTest::keyClick(window.Part, word[position]);
        } else {
            QTest::keyClick(window.Part, Qt::Key_Backspace);
        }
        keyEventMs.push_back(double(t.nsecsElapsed()) / 1e6);
        WaitForPaint(listPaints, before);
        keyMs.push_back(double(t.nsecsElapsed()) / 1e6);
        keyRows.push_back(size_t(window.DeviceListItems()->ItemCount()));
        keyPaints.push_back(listPaints.Paints - before);
    }
    // The core's share of a keystroke: the same searches without the window.
    std::vector<double> searchMs;
    for (int k = 0; k < keys; ++k) {
        const std::string text = TypedText(word, k);
        t.restart();
        window.Browser()->RunNameSearch(text, false);
        searchMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The window's handler alone (search, list reset, counts), without waiting for the paint.
    std::vector<double> handlerMs;
    for (int k = 0; k < keys; ++k) {
        const std::string text = TypedText(word, k);
        window.Part->blockSignals(true);
        window.Part->setText(QString::fromStdString(text));
        window.Part->blockSignals(false);
        t.restart();
        window.FilterChange(window.Part);
        handlerMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    window.Part->clear(); // back to every device
    QCoreApplication::processEvents();
    // The list's own share: a reset to the full row count and a synchronous repaint.
    std::vector<double> resetMs;
    DeviceListModel* model = window.DeviceListItems();
    for (int k = 0; k < 10; ++k) {
        t.restart();
        model->BeginUpdate();
        model->SetItemCount(int(window.Browser()->RowCount()));
        model->EndUpdate();
        window.DeviceList->viewport()->repaint();
        resetMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    QCoreApplication::processEvents();

    // Header clicks on the full list: every column, then Part Number again. A click on a column whose
    // ranks the background has not made yet makes them itself: "(ranks made)" marks it.
    std::vector<std::pair<std::string, double>> clickMs;
    QHeaderView* header = window.DeviceList->horizontalHeader();
    for (int column : {1, 0, 2, 3, 4, 5, 6, 7, 1}) {
        const bool prepared = window.Browser()->SortPrepared(column);
        const int before = listPaints.Paints;
        t.restart();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        WaitForPaint(listPaints, before);
        clickMs.emplace_back(std::string(chip::ColumnCaptions[size_t(column)]) +
                                 (prepared ? "" : " (ranks made)"),
                             double(t.nsecsElapsed()) / 1e6);
    }
    const long rssKb = StatusKb("VmRSS:");
    const long peakKb = StatusKb("VmHWM:");

    // The same sorts without the per-load ranks, as chipbin sorts, on a copy of the list in file order (the
    // empty search finds every candidate).
    std::vector<std::pair<std::string, double>> sortMs;
    for (int column : {1, 0, 2, 6}) {
        chip::DeviceRefList copy = window.Browser()->CandidateList;
        t.restart();
        chip::SortRows(window.Catalogue(), copy, column, -1);
        sortMs.emplace_back(std::string(chip::ColumnCaptions[size_t(column)]),
                            double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("catalogue: %zu devices shown, %.1f MB file\n", rows, fileMb);
    std::printf("%-44s %10s %10s\n", "measure", "value", "goal");
    std::printf("%-44s %8.1f ms %10s\n", "anchor: read the file once", readMs, "");
    std::printf("%-44s %8.1f ms %10s\n", "show() returned (splash closed, loaded)", loadedMs, "");
    std::printf("%-44s %8.1f ms %10s\n", "start to first painted list", startMs, "");
    std::printf("%-44s %8.2f ms %10s\n", "keystroke to repainted list (median)", Median(keyMs), "");
    std::printf("%-44s %8.2f ms %10s\n", "keystroke to repainted list (max)",
                *std::max_element(keyMs.begin(), keyMs.end()), "16 ms");
    std::printf("%-44s %8.2f ms %10s\n", "  of which the key event and handler (median)", Median(keyEventMs),
                "");
    std::vector<double> afterMs;
    for (size_t i = 0; i < keyMs.size(); ++i)
        afterMs.push_back(keyMs[i] - keyEventMs[i]);
    std::printf("%-44s %8.2f ms %10s\n", "  of which the repaint after it (median)", Median(afterMs), "");
    std::printf("%-44s %8.2f ms %10s\n", "  of which the core's name search (median)", Median(searchMs), "");
    std::printf("%-44s %8.2f ms %10s\n", "  of which FilterChange (median)", Median(handlerMs), "");
    std::printf("%-44s %8.2f ms %10s\n", "  list reset and repaint alone (median)", Median(resetMs), "");
    // Every keystroke, so that the slowest one can be told apart: its text, the rows it left, the key
    // event with the handler, the whole time to the repainted list and the list's paints in it, and the
    // same text's core search and FilterChange from the loops after the keystrokes.
    for (size_t k = 0; k < keyMs.size(); ++k)
        std::printf("  key %2zu %-10s %8zu rows: event %6.2f ms, repainted %6.2f ms (%d paint%s; search "
                    "%.2f ms, FilterChange %.2f ms)\n",
                    k + 1, ("'" + TypedText(word, int(k)) + "'").c_str(), keyRows[k], keyEventMs[k], keyMs[k],
                    keyPaints[k], keyPaints[k] == 1 ? "" : "s", searchMs[k], handlerMs[k]);
    for (const auto& [name, ms] : clickMs)
        std::printf("%-44s %8.1f ms %10s\n", ("header click " + name + " to repainted list").c_str(), ms,
                    "100 ms");
    for (const auto& [name, ms] : sortMs)
        std::printf("%-44s %8.1f ms %10s\n", ("sort without ranks (chipbin's) by " + name).c_str(), ms, "");
    std::printf("%-44s %8.1f MB %10s\n", "memory now (RSS)", rssKb / 1024.0, "");
    std::printf("%-44s %8.1f MB %7.1f MB\n", "memory peak (VmHWM)", peakKb / 1024.0, fileMb + 120);
    std::printf("%-44s %8.1f MB %10s\n", "memory before the window (RSS)", rssBefore / 1024.0, "");
    std::printf("%-44s %8.1f MB %10s\n", "memory at the first painted list (RSS)", rssStarted / 1024.0, "");
    return 0;
}
