// SPDX-License-Identifier: GPL-3.0-or-later
// The export command through its dialog hooks: the file's bytes, replacing, cancelling and failures.
#include "gui/output/DeviceExport.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/SaveDialog.h"
#include "support/System.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// Builds a row from the given column texts and leaves the other DeviceRow fields at their
// defaults.
chip::DeviceRow Row(std::array<std::string, chip::ColumnCount> texts) {
    chip::DeviceRow row;
    row.Text = std::move(texts);
    return row;
}

// A manufacturer of exactly 18 characters, one of 19, a converter longer than its field, empty texts.
const std::vector<chip::DeviceRow> Fixture = {
    Row({"ABCDEFGHIJKLMNOPQR", "P1", "DIP8", "", "", "A1", "1", "EPROM"}),
    Row({"ABCDEFGHIJKLMNOPQRS", "", "", "DB-1", "CONVERTER-LONGER-THAN-25-CHARS", "", "256", "X"}),
    Row({"", "", "", "", "", "", "", ""}),
};
// The fixed-width titles set the column layout every row follows, and lines end in CRLF.
const QByteArray Header =
    "Manufacturer       Part Number        Package        Socket/Daughter  Converter       "
    "          Adapter    Level\r\n";
// The 18-character manufacturer is followed by a space, while the 19-character one fills its field
// with none. The long converter appears whole, the last text of each row (EPROM, X) is not
// written, and the all-empty row becomes a line of spaces.
const QByteArray FixtureBytes = Header + "ABCDEFGHIJKLMNOPQR P1                 DIP8                         "
                                         "                             A1         1\r\n"
                                         "ABCDEFGHIJKLMNOPQRS                                   DB-1         "
                                         "    CONVERTER-LONGER-THAN-25-CHARS    "
                                         "        256\r\n"
                                         "                                                                   "
                                         "                                        \r\n";

// A file that cannot be opened reads as a marker text, so a comparison against expected bytes or
// the bare header fails.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY here records the failure but returns only from this helper, not from the
// calling test.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each test drives ExportDeviceList through the save-dialog and message-box hooks installed in
// init. The real dialog is shown only in DialogAppliesItsOptions.
class DeviceExportTest : public QObject {
    Q_OBJECT

    std::optional<platform::SaveDialogOptions> asked_;
    // This is what the save-dialog hook returns, and an empty optional acts as the user
    // cancelling. init does not reset it, so each test sets it before exporting.
    std::optional<QString> answer_;
    // Holds the text of every message box shown. Boxes that are not error boxes are tagged, so
    // tests expecting error texts fail on them.
    QStringList errors_;

    // Rows are handed over as a count plus an index callback, and at() throws on any index past
    // the vector.
    bool Export(const std::vector<chip::DeviceRow>& rows) {
        return ExportDeviceList(nullptr, rows.size(), [&](size_t i) { return rows.at(i); });
    }

private slots:
    // Qt calls init before each test function, so every test starts with fresh hooks and no
    // recorded options or errors.
    void init() {
        asked_.reset();
        errors_.clear();
        // The hook records the options it was called with and answers with answer_ as it stands at
        // call time.
        platform::SetSaveDialogHook([this](const platform::SaveDialogOptions& options) {
            asked_ = options;
            return answer_;
        });
        platform::SetMessageBoxHook([this](const QString& text, platform::MsgType type, platform::Buttons) {
            errors_ << (type == platform::MsgType::Error ? text
                                                         : QStringLiteral("<not an error box> ") + text);
            return platform::mrOk;
        });
    }
    // Clearing the hooks after each test restores the real dialog and message box.
    void cleanup() {
        platform::SetSaveDialogHook({});
        platform::SetMessageBoxHook({});
    }

    // Besides checking the file's bytes, the options must ask for overwrite confirmation and
    // require an existing folder.
    void WritesTheListThroughTheDialog() {
        QTemporaryDir dir;
        answer_ = dir.filePath("List.txt");
        QVERIFY(Export(Fixture));
        QVERIFY(asked_);
        QCOMPARE(asked_->Title, QStringLiteral("Save Device List as..."));
        QCOMPARE(asked_->DefaultSuffix, QStringLiteral("txt"));
        QCOMPARE(asked_->InitialName, QStringLiteral("List"));
        QCOMPARE(asked_->NameFilters, QStringList({"Text File (*.txt)", "*.* (*)"}));
        QVERIFY(asked_->OverwritePrompt && asked_->FolderMustExist);
        QCOMPARE(Read(*answer_), FixtureBytes);
        QVERIFY(errors_.isEmpty());
        // The same list again gives the same file; no list at all gives the header alone.
        QVERIFY(Export(Fixture));
        QCOMPARE(Read(*answer_), FixtureBytes);
        // Exporting no rows writes only the header and replaces the earlier list.
        QVERIFY(Export({}));
        QCOMPARE(Read(*answer_), Header);
    }

    void OverwriteReplacesTheWholeFile() {
        QTemporaryDir dir;
        answer_ = dir.filePath("List.txt");
        // The old file is 10000 bytes, longer than the new list, so any leftover tail would show
        // in the comparison.
        Write(*answer_, QByteArray(10000, 'x'));
        QVERIFY(Export({Fixture[0]}));
        QCOMPARE(Read(*answer_),
                 Header + "ABCDEFGHIJKLMNOPQR P1                 DIP8                                    "
                          "                  A1         1\r\n");
    }

    void CancelTouchesNothing() {
        QTemporaryDir dir;
        Write(dir.filePath("List.txt"), "old\r\n");
        // With no answer the hook cancels. Export must return false even though the dialog was
        // shown, and the listing, hidden files included, must show nothing beside the untouched
        // file.
        answer_.reset();
        QVERIFY(!Export(Fixture));
        QVERIFY(asked_);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"List.txt"});
        QCOMPARE(Read(dir.filePath("List.txt")), QByteArray("old\r\n"));
        QVERIFY(errors_.isEmpty());
    }

    // Cases that fail for any user, root included.
    void FailureIsShownAndCreatesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "missing/List.txt";
        QTest::newRow("folder is a file") << "file/List.txt";
        QTest::newRow("name of a folder") << "folder";
    }
    // Each name fails for a different reason: a missing folder, a path through a regular file, or
    // an existing folder. The single error box must give the path followed by ": " and a reason,
    // and the directory must hold only what the test made.
    void FailureIsShownAndCreatesNothing() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        Write(dir.filePath("file"), "kept");
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        answer_ = dir.filePath(name);
        QVERIFY(!Export(Fixture));
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_[0].contains(*answer_) && errors_[0].contains(": "), qPrintable(errors_[0]));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"file", "folder"}));
        QCOMPARE(Read(dir.filePath("file")), QByteArray("kept"));
    }

    // A write that fails half way (here: the file size limit, as a full disk would) leaves the old file.
    void FailedWriteKeepsTheOldFile() {
        QTemporaryDir dir;
        answer_ = dir.filePath("List.txt");
        Write(*answer_, "old\r\n");
        // 2000 copies of the first row come to far more than the 8192-byte limit, so the write
        // fails part way through.
        std::vector<chip::DeviceRow> many(2000, Fixture[0]);

        bool written = true;
        {
            // The limit lives in this scope so that it is lifted before the checks below read
            // files. QSKIP ends the test when the limit cannot be set.
            const testsupport::FileSizeLimit limit(8192);
            if (!limit.Set()) QSKIP("this system has no file size limit to fail a write with");
            written = Export(many);
        }

        QVERIFY(!written);
        QCOMPARE(Read(*answer_), QByteArray("old\r\n"));
        // Only List.txt remains, so the failed export leaves no partial file beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"List.txt"});
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_[0].contains(*answer_) && errors_[0].contains("large"), qPrintable(errors_[0]));
    }

    // The real dialog, answered by typing a name into it: a name in a folder that does not exist is
    // refused with a message and the dialog stays open while the option is set; without it the name is
    // taken. The other options show in the dialog itself.
    void DialogAppliesItsOptions_data() {
        QTest::addColumn<bool>("folderMustExist");
        QTest::newRow("folder must exist") << true;
        QTest::newRow("any folder") << false;
    }
    void DialogAppliesItsOptions() {
        QFETCH(bool, folderMustExist);
        // The hook is cleared so RunSaveDialog shows the real QFileDialog. The message-box hook
        // from init stays in place and catches the dialog's refusal.
        platform::SetSaveDialogHook({});
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing/out.txt");
        platform::SaveDialogOptions options{.Title = "Save Device List as...",
                                            .DefaultSuffix = "txt",
                                            .InitialName = "List",
                                            .NameFilters = {"Text File (*.txt)", "*.* (*)"},
                                            .OverwritePrompt = true,
                                            .FolderMustExist = folderMustExist};
        QStringList seen;
        bool stayedOpen = false;
        // Polls every 10 ms until the modal file dialog is active, because it exists only once
        // RunSaveDialog has opened it.
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(10, answer);
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Records the title, the initial name, the filters, the suffix, whether overwrite
            // confirmation is off (0, since OverwritePrompt is set) and whether the size grip
            // shows.
            seen << dialog->windowTitle() << name->text() << dialog->nameFilters().join('|')
                 << dialog->defaultSuffix()
                 << QString::number(dialog->testOption(QFileDialog::DontConfirmOverwrite))
                 << QString::number(dialog->isSizeGripEnabled());
            name->setText(missing);
            QTest::keyClick(name, Qt::Key_Return);
            // If the dialog refused the missing folder it is still visible, so a name in the
            // existing folder is typed instead.
            stayedOpen = dialog->isVisible();
            if (stayedOpen) {
                name->setText(dir.filePath("out"));
                QTest::keyClick(name, Qt::Key_Return);
            }
        };
        // Queued with zero delay, the answer runs inside the dialog's modal loop once
        // RunSaveDialog enters it.
        QTimer::singleShot(0, answer);
        const std::optional<QString> chosen = platform::RunSaveDialog(options);
        QCOMPARE(seen, QStringList(
                           {"Save Device List as...", "List", "Text File (*.txt)|*.* (*)", "txt", "0", "1"}));
        QCOMPARE(stayedOpen, folderMustExist);
        if (folderMustExist) {
            QCOMPARE(errors_, QStringList({QStringLiteral("The folder %1 does not exist.")
                                               .arg(QDir::toNativeSeparators(dir.filePath("missing")))}));
            // The default suffix turns the typed name out into out.txt.
            QCOMPARE(chosen, std::optional<QString>(dir.filePath("out.txt")));
        } else {
            QVERIFY(errors_.isEmpty());
            // Without the option, the name in the missing folder comes back as typed, already
            // ending in .txt.
            QCOMPARE(chosen, std::optional<QString>(missing));
        }
    }
};

// QTEST_MAIN supplies main, which creates the QApplication these dialog tests need.
QTEST_MAIN(DeviceExportTest)
#include "DeviceExportTest.moc"
