// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the help file and showing a topic with pictures in the real help window, offscreen, as Device
// Help does for a file it has not read yet: reading and parsing the file, the topic's text, decoding its
// picture, building the document and the first paint. Prints one table with reading the file into memory
// as the anchor of the same run. Goal: at most 100 ms from the request to the painted topic.
//
//   bench_help_window [--help FILE --context N] [--runs N]
// Without --help it makes the demo's Device.hlp (chiphelp over chipgen's catalogue of 50,000 devices of 800
// manufacturers, seed 1: the largest help file the project makes and tests) and shows context 1009, a
// topic with its picture.
#include "core/output/DeviceHelp.h"
#include "core/winhelp/Picture.h"
#include "core/winhelp/WinHelpFile.h"
#include "gui/help/HelpViewer.h"
#include "gui/help/WinHelpEngine.h"
#include "gui/platform/MessageBox.h"
#include "tools/chipgen/Generator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Counts the paints of the help window's topic view.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* view = qobject_cast<QTextBrowser*>(watched->parent()))
                if (view->window()->objectName() == QLatin1String("HelpViewer")) ++Paints;
        return false;
    }
};

double ReadFileMs(const std::string& path) {
    QElapsedTimer t;
    t.start();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::filesystem::file_size(path));
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    std::string help;
    uint32_t context = 1009;
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--help")) help = argv[i + 1];
        if (!std::strcmp(argv[i], "--context")) context = uint32_t(std::stoul(argv[i + 1]));
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::stoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    if (help.empty()) {
        const std::string chipBin = dir.filePath(QStringLiteral("CHIP.BIN")).toStdString();
        chipgen::Generate({.Devices = 50000, .Manufacturers = 800, .Seed = 1}).WriteFile(chipBin);
        chip::Catalogue cat;
        chip::LoadChipBin loader(cat, "", nullptr);
        loader.FilePath = chipBin;
        loader.Execute();
        help = dir.filePath(QStringLiteral("Device.hlp")).toStdString();
        if (!chip::winhelp::DeviceHelp(cat).Save(help).Ok) return 1;
    }
    platform::SetMessageBoxHook([](const QString& text, platform::MsgType, platform::Buttons) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return platform::mrOk;
    });

    // The core alone: open, the topic's text, its pictures decoded.
    std::vector<double> core, window, anchor;
    size_t pictures = 0;
    for (int r = 0; r < runs; ++r) {
        anchor.push_back(ReadFileMs(help));
        QElapsedTimer t;
        t.start();
        std::string error;
        const auto f = chip::winhelp::WinHelpFile::Open(help, error);
        if (!f) {
            std::fprintf(stderr, "%s: %s\n", help.c_str(), error.c_str());
            return 1;
        }
        const int topic = f->TopicForNumber(context);
        pictures = 0;
        for (const auto& p : f->Text(size_t(std::max(topic, 0))).Paragraphs)
            for (const auto& run : p.Runs)
                if (run.Picture)
                    if (auto bytes = f->PictureBytes(*run.Picture)) {
                        const chip::winhelp::PictureFile file(*bytes);
                        pictures += file.Read(file.Best(96)).Pixels.Width > 0;
                    }
        core.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The window: a new engine each time (so the file is read again), from the request to the first paint.
    PaintCounter counter;
    app.installEventFilter(&counter);
    for (int r = 0; r < runs; ++r) {
        platform::WinHelpEngine engine;
        const int before = counter.Paints;
        QElapsedTimer t;
        t.start();
        engine.ShowContext(QString::fromStdString(help), context, nullptr);
        while (counter.Paints == before && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        window.push_back(double(t.nsecsElapsed()) / 1e6);
        delete engine.Viewer();
    }

    // Find, in a new window each time (no topic text read yet): from the request to the first topic listed,
    // and to the end of the search; then the same search again in that window, whose texts are read.
    // Words: the last word of the first and of the last topic's title (found at the start and only at the
    // end of the file), and a word found nowhere.
    std::string firstWord, lastWord;
    {
        std::string error;
        const auto f = chip::winhelp::WinHelpFile::Open(help, error);
        auto lastOf = [](const std::string& title) { return title.substr(title.rfind(' ') + 1); };
        if (f && !f->Topics().empty()) {
            firstWord = lastOf(f->Topics().front().Title);
            lastWord = lastOf(f->Topics().back().Title);
        }
    }
    struct FindTimes {
        std::string Word;
        std::vector<double> First{}, Done{}, Again{};
        int Found = 0;
    };
    std::vector<FindTimes> finds = {{firstWord}, {lastWord}, {"QQZZQQ"}};
    for (FindTimes& find : finds) {
        for (int r = 0; r < std::max(3, runs / 3); ++r) {
            platform::WinHelpEngine engine;
            engine.ShowContext(QString::fromStdString(help), context, nullptr);
            platform::HelpViewer* viewer = engine.Viewer();
            QElapsedTimer t;
            t.start();
            viewer->ShowFind(QString::fromStdString(find.Word));
            double first = -1;
            while (!viewer->FindDone() && t.elapsed() < 60000) {
                if (first < 0 && viewer->FindList()->count() > 0) first = double(t.nsecsElapsed()) / 1e6;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            find.Done.push_back(double(t.nsecsElapsed()) / 1e6);
            if (first < 0 && viewer->FindList()->count() > 0) first = find.Done.back();
            if (first >= 0) find.First.push_back(first);
            find.Found = viewer->FindList()->count();
            viewer->FindEdit()->clear();
            t.restart();
            viewer->FindEdit()->setText(QString::fromStdString(find.Word));
            while (!viewer->FindDone() && t.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            find.Again.push_back(double(t.nsecsElapsed()) / 1e6);
            delete viewer;
        }
    }

    const double size = double(std::filesystem::file_size(help)) / 1e6;
    std::printf("help file: %s (%.1f MB), context %u, pictures in the topic: %zu; medians of %d runs\n\n",
                help.c_str(), size, context, pictures, runs);
    std::printf("| measure | median ms | max ms | goal |\n|---|---:|---:|---:|\n");
    std::printf("| anchor: reading the file into memory | %.1f | %.1f | |\n", Median(anchor),
                *std::max_element(anchor.begin(), anchor.end()));
    std::printf("| core: open, topic text, its pictures decoded | %.1f | %.1f | |\n", Median(core),
                *std::max_element(core.begin(), core.end()));
    std::printf("| window: request to the painted topic | %.1f | %.1f | 100 |\n", Median(window),
                *std::max_element(window.begin(), window.end()));
    for (const FindTimes& find : finds) {
        const std::string what = "Find '" + find.Word + "' (" + std::to_string(find.Found) + " topics)";
        if (!find.First.empty())
            std::printf("| %s: request to the first topic listed | %.1f | %.1f | 200 |\n", what.c_str(),
                        Median(find.First), *std::max_element(find.First.begin(), find.First.end()));
        std::printf("| %s: request to the search's end | %.1f | %.1f | |\n", what.c_str(), Median(find.Done),
                    *std::max_element(find.Done.begin(), find.Done.end()));
        std::printf("| %s: the same search again, texts read | %.1f | %.1f | |\n", what.c_str(),
                    Median(find.Again), *std::max_element(find.Again.begin(), find.Again.end()));
    }
    return Median(window) <= 100 ? 0 : 1;
}
