// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: --help and --version before any application, a programmer folder to read
// instead of the program's own (its names in any letter case), and the folders and options it refuses.
#include "app/ProgramStart.h"
#include "support/WindowFixture.h"

#include <QProcess>

using guitest::BoxRecorder;
using guitest::SmallCatalogue;

namespace {
// Runs the real program without a display, or with the offscreen platform as one.
struct Run {
    int ExitCode;
    QString Out, Err;
};
Run RunProgram(const QStringList& args, bool display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing all three variables leaves the program with no display. With display set it gets
    // the offscreen platform instead.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    if (display) env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // DEVICELIST_EXE is a macro that gives the path of the built program. The wait is capped at 30
    // seconds so a hanging program cannot stall the test.
    p.start(QStringLiteral(DEVICELIST_EXE), args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The pointers point into the strings in args, so they stay valid only while args lives and is not
// changed.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return argv;
}
} // namespace

class ProgramStartTest : public QObject {
    Q_OBJECT
private slots:
    void helpAndVersion_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("printed"); // "help", "version" or "" for neither
        QTest::newRow("--help") << QStringList{"--help"} << "help";
        // Help is recognised even after a folder argument, so the whole argument list is scanned.
        QTest::newRow("-h after a folder") << QStringList{"/tmp", "-h"} << "help";
        QTest::newRow("--version") << QStringList{"--version"} << "version";
        // Version is still reported when options meant for Qt follow it.
        QTest::newRow("-v before a Qt option") << QStringList{"-v", "-platform", "offscreen"} << "version";
        // After "--" nothing is taken as an option, so "--help" here is a folder name and no text
        // is returned.
        QTest::newRow("after --, a folder's name") << QStringList{"--", "--help"} << "";
        QTest::newRow("a folder") << QStringList{"/tmp"} << "";
    }
    void helpAndVersion() {
        QFETCH(QStringList, args);
        QFETCH(QString, printed);
        std::vector<std::string> strings{"devicelist"};
        for (const QString& a : args)
            strings.push_back(a.toStdString());
        std::vector<char*> argv = Argv(strings);
        const std::optional<std::string> info = InfoRequest(int(argv.size()), argv.data());
        // An empty printed column means InfoRequest must return nullopt, telling the caller to go
        // on and start the program.
        const std::optional<std::string> expected = printed == "help"      ? std::optional(HelpText())
                                                    : printed == "version" ? std::optional(VersionText())
                                                                           : std::nullopt;
        QCOMPARE(info, expected);
    }

    void theProgramPrintsHelpAndVersionWithoutADisplay() {
        const Run help = RunProgram({"--help"}, false);
        QCOMPARE(help.ExitCode, 0);
        QCOMPARE(help.Out.toStdString(), HelpText());
        QVERIFY(help.Out.contains("Usage: devicelist [FOLDER]"));
        const Run version = RunProgram({"--version"}, false);
        QCOMPARE(version.ExitCode, 0);
        QVERIFY(version.Out.startsWith("devicelist 0."));
        // This run gets the offscreen display, and the unknown option must then make the program
        // exit with StartFailed and name the option on standard error.
        const Run wrong = RunProgram({"--frobnicate"}, true);
        QCOMPARE(wrong.ExitCode, StartFailed);
        QVERIFY(wrong.Err.contains("unknown option --frobnicate"));
    }

    void folderArguments() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("-dash");
        QFile file(dir.filePath("a-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString missing = dir.filePath("no such folder");
        const struct {
            QStringList args;
            QString folder;
            // An empty exit means starting goes on, while StartFailed means the program quits; box
            // is the one error message expected, or empty for none.
            std::optional<int> exit;
            QString box;
        } cases[] = {
            {{}, "", std::nullopt, ""},
            {{dir.path()}, dir.path(), std::nullopt, ""},
            {{dir.path() + "/"}, dir.path(), std::nullopt, ""},
            {{"--", dir.filePath("-dash")}, dir.filePath("-dash"), std::nullopt, ""},
            {{missing},
             "",
             StartFailed,
             "Cannot open the programmer folder " + QDir::toNativeSeparators(missing) +
                 ": it does not exist"},
            {{dir.filePath("a-file")},
             "",
             StartFailed,
             "Cannot open the programmer folder " + QDir::toNativeSeparators(dir.filePath("a-file")) +
                 ": it is not a folder"},
            {{dir.path(), dir.path()}, "", StartFailed, ""},
            {{"--frobnicate"}, "", StartFailed, ""},
            {{"-dash"}, "", StartFailed, ""},
        };
        for (const auto& c : cases) {
            // A new recorder for each case, so only the boxes of that call are counted.
            BoxRecorder boxes;
            const StartFolder start = ReadStartFolder(QStringList{"devicelist"} + c.args);
            const QString what = c.args.join(' ');
            QCOMPARE(start.Folder, c.folder);
            QVERIFY2(start.ExitCode == c.exit, qPrintable(what));
            QCOMPARE(boxes.Texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
            if (!c.box.isEmpty()) QCOMPARE(boxes.Boxes[0].Type, platform::MsgType::Error);
        }
        // A relative folder is taken from the working folder.
        const QString here = QDir::currentPath();
        // The working folder is put back before the compare, so a failing check does not leave it
        // changed for later tests.
        QDir::setCurrent(dir.path());
        const StartFolder relative = ReadStartFolder({"devicelist", "--", "-dash/"});
        QDir::setCurrent(here);
        QCOMPARE(relative.Folder, dir.filePath("-dash"));
    }

    void aCopiedFolderIsReadWhateverTheLetterCaseOfItsNames() {
        // As copied from the programmer's own software: BIN/chip.bin and DEVICE.HLP.
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("BIN");
        // The catalogue is written under the upper-case BIN name used by the copied software.
        SmallCatalogue().WriteFile(dir.filePath("BIN/chip.bin").toStdString());
        BoxRecorder boxes;
        TformDeviceSelect w;
        // Named with the system's separators too (on Windows: C:\...\copy\).
        for (const QString& typed : {dir.path(), QDir::toNativeSeparators(dir.path() + "/")}) {
            w.SetProgramFolder(ReadStartFolder({"devicelist", typed}).Folder);
            // DataFolder keeps the letter case found on disk, "BIN", and uses forward slashes with
            // a trailing one.
            QCOMPARE(w.DataFolder, QDir::fromNativeSeparators(dir.path()) + "/BIN/");
        }
        w.show();
        // Waits for the first paint, after which the catalogue has been read and the status set.
        QTRY_VERIFY(!w.FirstPaint);
        // No message box may appear, so the catalogue was read with no error.
        QCOMPARE(boxes.Texts(), QStringList());
        QCOMPARE(w.StatusText(), QStringLiteral("3 Mfr., 5 Parts Found."));
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorvel Device Programmer Ver DEMO 2.5"));
    }
};

QTEST_MAIN(ProgramStartTest)
#include "ProgramStartTest.moc"
