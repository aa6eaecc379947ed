// SPDX-License-Identifier: GPL-3.0-or-later
// The WinHelp engine and its viewer window: context requests, window reuse, jumps and Back, the
// keyword index with its chooser, and the message boxes for files and numbers it cannot show.
#include "gui/help/WinHelpEngine.h"
#include "core/winhelp/WinHelpWriter.h"
#include "gui/help/HelpViewer.h"
#include "gui/platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace chip::winhelp;
using platform::Buttons;
using platform::MsgType;

namespace {
// Writes one help file with WinHelpWriter and installs a message-box hook that stores each box as
// a Shown entry and answers OK. The slots then drive WinHelpEngine and its HelpViewer, checking
// which topic shows, whether the window is reused and where it sits, the Back history, the keyword
// index and the problem messages. Slots that open a viewer delete it so the next slot starts
// without one, and init empties the recorded boxes. The last slot removes the hook to see real
// QMessageBox dialogs, then installs it again.
struct Shown {
    QString Text;
    MsgType Type;
    Buttons ButtonSet;
};
} // namespace

class WinHelpEngineTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString help_;
    std::vector<Shown> boxes_;

    QString File(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        help_ = File(QStringLiteral("Device.hlp"));
        // Topic 0 has context number 300, keywords X24C01 and ACME, and a jump to the context
        // string OTHER. Topic 1 carries OTHER, number 12 and a bold "Beta". Number 77 maps to
        // NoTopic; the problem rows rely on these numbers.
        const chip::WriteResult written =
            WinHelpWriter()
                .Title("Device Help")
                .Topic({"ACME X24C01",
                        {{{{"Package:\tDIP8"}, {"\nsee "}, {"the other one", false, false, "OTHER"}}}},
                        {},
                        {300},
                        {"X24C01", "ACME"}})
                .Topic({"BETA B1", {{{{"Made by "}, {"Beta", true}}}}, {"OTHER"}, {12}, {"B1", "ACME"}})
                .RawNumber(77, NoTopic)
                .Save(help_.toStdString());
        QVERIFY2(written.Ok, written.Error.c_str());
        // Answering OK at once keeps error boxes from blocking the test.
        platform::SetMessageBoxHook([this](const QString& text, MsgType type, Buttons buttons) {
            boxes_.push_back({text, type, buttons});
            return platform::mrOk;
        });
    }

    void cleanupTestCase() { platform::SetMessageBoxHook({}); }
    void init() { boxes_.clear(); }

    void defaultEngineIsTheWinHelpViewer() {
        QVERIFY(dynamic_cast<platform::WinHelpEngine*>(&platform::CurrentHelpEngine()));
        struct Recorder : platform::HelpEngine {
            void ShowContext(const QString&, uint32_t, QWidget*) override {}
            void ShowKeywordSearch(const QString&, QWidget*) override {}
        } recorder;
        platform::SetHelpEngine(&recorder);
        QCOMPARE(&platform::CurrentHelpEngine(), static_cast<platform::HelpEngine*>(&recorder));
        // Passing nullptr brings back the default WinHelp engine.
        platform::SetHelpEngine(nullptr);
        QVERIFY(dynamic_cast<platform::WinHelpEngine*>(&platform::CurrentHelpEngine()));
    }

    void contextOpensOneWindowThatLaterRequestsReuse() {
        platform::WinHelpEngine engine;
        QVERIFY(!engine.Viewer());
        engine.ShowContext(help_, 300, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Device Help"));
        QCOMPARE(viewer->CurrentTopic(), 0);
        const QString text = viewer->TopicView()->toPlainText();
        QVERIFY2(text.startsWith(QStringLiteral("ACME X24C01\nPackage:\tDIP8\nsee the other one")),
                 qPrintable(text));

        // A second request reuses the viewer and records topic 0, so Back returns there.
        engine.ShowContext(help_, 12, nullptr);
        QCOMPARE(engine.Viewer(), viewer);
        QCOMPARE(viewer->CurrentTopic(), 1);
        QVERIFY(viewer->TopicView()->toHtml().contains(QStringLiteral("font-weight:700")));
        QVERIFY(viewer->CanGoBack());
        viewer->Back();
        QCOMPARE(viewer->CurrentTopic(), 0);
        QVERIFY(!viewer->CanGoBack());
        QVERIFY(boxes_.empty());
        delete viewer;
    }

    // The window opens centred on the program's window, wide enough for the topic's longest word, and a
    // later request leaves it where the user put it.
    void viewerOpensCentredOnItsOwnerAtTheTopicsWidth() {
        const QFontMetrics metrics(QApplication::font());
        const int columns = platform::HelpViewer::TopicColumns;
        // The word is 12 W's longer than TopicColumns average characters. With an average width of
        // 7, 80 columns and a W of 11, that is 560/11 = 50, plus 12, giving 62 W's.
        const std::string word(
            size_t(metrics.averageCharWidth() * columns / metrics.horizontalAdvance('W') + 12), 'W');
        const QString wide = File(QStringLiteral("wide.hlp"));
        QVERIFY(WinHelpWriter().Topic({"Wide", {{{{word}}}}, {}, {5}, {}}).Save(wide.toStdString()).Ok);
        QWidget owner;
        QRect ownerPlace(0, 0, 500, 400);
        // The owner is placed 20 by 10 pixels off the screen centre, so centring on the owner
        // differs from centring on the screen.
        ownerPlace.moveCenter(QApplication::primaryScreen()->availableGeometry().center() + QPoint(20, 10));
        owner.setGeometry(ownerPlace);
        owner.show();
        platform::WinHelpEngine engine;
        engine.ShowContext(wide, 5, &owner);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(viewer && QTest::qWaitForWindowExposed(viewer));
        // Within the width of the window frame, which is not known before the window is shown.
        const QPoint offCentre = viewer->frameGeometry().center() - owner.frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 8, qPrintable(QString::number(offCentre.manhattanLength())));
        QVERIFY(viewer->screen()->availableGeometry().contains(viewer->frameGeometry()));
        // No horizontal scroll range means the word fits; QTRY allows for layout after the show.
        QTRY_COMPARE(viewer->TopicView()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(viewer->TopicView()->viewport()->width() >=
                metrics.horizontalAdvance(QString::fromStdString(word)));

        // A moved window keeps its place when the same file and topic are asked for again.
        viewer->move(10, 10);
        engine.ShowContext(wide, 5, &owner);
        QCOMPARE(engine.Viewer(), viewer);
        QCOMPARE(viewer->pos(), QPoint(10, 10));
        delete viewer;
    }

    // A second topic asked for from the program's window, after the user moved the window, followed a
    // jump, went into another file and closed the window: the window stays where it was put and Back walks
    // back through every topic, across the files.
    void aSecondRequestKeepsThePlaceAndTheHistory() {
        const QString beside = File(QStringLiteral("Beside.hlp"));
        QVERIFY(WinHelpWriter()
                    .Topic({"Beside", {{{{"Beside text."}}}}, {"BESIDE"}})
                    .Save(beside.toStdString())
                    .Ok);
        QWidget owner;
        owner.setGeometry(200, 200, 500, 400);
        owner.show();
        platform::WinHelpEngine engine;
        engine.ShowContext(help_, 300, &owner);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(viewer && QTest::qWaitForWindowExposed(viewer));
        viewer->move(30, 40);
        const QPoint place = viewer->pos();
        // The empty file name in JI stays within the current file, as landing on topic 1 shows.
        viewer->FollowLink({platform::HelpLink::Macro, 0, {}, "JI(`',`OTHER')"}, QPoint());
        QCOMPARE(viewer->CurrentTopic(), 1);
        viewer->FollowLink({platform::HelpLink::Macro, 0, {}, "JI(`Beside.hlp',`BESIDE')"}, QPoint());
        QCOMPARE(viewer->Path(), QDir::toNativeSeparators(beside));
        viewer->close();
        QVERIFY(!viewer->isVisible());

        // The closed window reopens where it was put, on the requested file and topic. The jump
        // into Beside.hlp stays in the history.
        engine.ShowContext(help_, 12, &owner);
        QCOMPARE(engine.Viewer(), viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->pos(), place);
        QCOMPARE(viewer->Path(), QDir::toNativeSeparators(help_));
        QCOMPARE(viewer->CurrentTopic(), 1);
        std::vector<std::pair<QString, int>> back;
        while (viewer->CanGoBack()) {
            viewer->Back();
            back.emplace_back(QFileInfo(viewer->Path()).fileName(), viewer->CurrentTopic());
        }
        // Back runs newest first: Beside before the request, then the OTHER jump, then the first
        // topic.
        QCOMPARE(back, (std::vector<std::pair<QString, int>>{{QStringLiteral("Beside.hlp"), 0},
                                                             {QStringLiteral("Device.hlp"), 1},
                                                             {QStringLiteral("Device.hlp"), 0}}));
        QVERIFY(boxes_.empty());
        delete viewer;
    }

    void aNameDifferingInCaseFindsTheFile() {
        // The copy differs from the requested name only in case, so a file system that tells case
        // apart needs a case-insensitive lookup to find it.
        QVERIFY(QFile::copy(help_, File(QStringLiteral("Other.HLP"))));
        platform::WinHelpEngine engine;
        engine.ShowContext(File(QStringLiteral("OTHER.hlp")), 12, nullptr);
        QVERIFY(boxes_.empty());
        QVERIFY(engine.Viewer());
        QCOMPARE(engine.Viewer()->CurrentTopic(), 1);
        delete engine.Viewer();
    }

    void jumpsFollowLinksWithinTheFile() {
        platform::WinHelpEngine engine;
        engine.ShowContext(help_, 300, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        // Jumps within a file are rendered as topic:N anchors.
        const QRegularExpressionMatch link =
            QRegularExpression(QStringLiteral("href=\"(topic:\\d+)\"")).match(viewer->TopicView()->toHtml());
        QVERIFY(link.hasMatch());
        // Emitting anchorClicked follows the same path as a click on the link.
        emit viewer->TopicView()->anchorClicked(QUrl(link.captured(1)));
        QCOMPARE(viewer->CurrentTopic(), 1);
        viewer->Back();
        QCOMPARE(viewer->CurrentTopic(), 0);
        delete viewer;
    }

    void keywordSearchShowsTopicOrChooser() {
        platform::WinHelpEngine engine;
        engine.ShowKeywordSearch(help_, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(viewer && viewer->isVisible());
        QVERIFY(viewer->KeywordsShown());
        // Keywords are listed once each, sorted, though ACME belongs to two topics.
        QCOMPARE(viewer->KeywordList()->count(), 3); // ACME, B1, X24C01

        // One topic: typing selects the keyword, Enter shows its topic.
        QTest::keyClicks(viewer->KeywordEdit(), QStringLiteral("x24"));
        QCOMPARE(viewer->KeywordList()->currentItem()->text(), QStringLiteral("X24C01"));
        QTest::keyClick(viewer->KeywordEdit(), Qt::Key_Return);
        QVERIFY(!viewer->KeywordsShown());
        QCOMPARE(viewer->CurrentTopic(), 0);

        // Two topics share "ACME": the chooser lists both, and choosing one shows it.
        viewer->ShowKeywords(QStringLiteral("ac"));
        QCOMPARE(viewer->KeywordList()->currentItem()->text(), QStringLiteral("ACME"));
        QTest::keyClick(viewer->KeywordEdit(), Qt::Key_Return);
        QVERIFY(viewer->ChooserShown());
        // The chooser lists every topic under the keyword; entry 1 is topic 1, so choosing it
        // shows that topic.
        QCOMPARE(viewer->ChooserList()->count(), 2);
        QCOMPARE(viewer->ChooserList()->item(1)->text(), QStringLiteral("BETA B1"));
        viewer->ChooseTopic(1);
        QCOMPARE(viewer->CurrentTopic(), 1);
        QVERIFY(boxes_.empty());
        delete viewer;
    }

    void problemsAreReportedNamingTheFileOrNumber_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<uint>("context");
        QTest::addColumn<QString>("message");
        // Missing.hlp is never created. Number 77 is in the map but points to no topic, and number
        // 5 is not in the map at all.
        QTest::newRow("missing file")
            << File(QStringLiteral("Missing.hlp")) << 300u << QStringLiteral("Cannot find the help file %1.");
        QTest::newRow("not a help file")
            << File(QStringLiteral("Broken.hlp")) << 300u
            << QStringLiteral("Cannot read the help file %1: not a WinHelp file.");
        QTest::newRow("number mapped to no topic")
            << help_ << 77u << QStringLiteral("The help file %1 has no topic for context number 77.");
        QTest::newRow("number not in the map")
            << help_ << 5u << QStringLiteral("The help file %1 has no topic for context number 5.");
    }

    void problemsAreReportedNamingTheFileOrNumber() {
        QFETCH(QString, file);
        QFETCH(uint, context);
        QFETCH(QString, message);
        // Broken.hlp is rewritten for each row; only the "not a help file" row opens it.
        QFile broken(File(QStringLiteral("Broken.hlp")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("MZ this is no help file");
        broken.close();

        platform::WinHelpEngine engine;
        engine.ShowContext(file, context, nullptr);
        QCOMPARE(boxes_.size(), size_t(1));
        // The message names the file with native separators.
        QCOMPARE(boxes_[0].Text, message.arg(QDir::toNativeSeparators(file)));
        QCOMPARE(boxes_[0].Type, MsgType::Error);
        QCOMPARE(boxes_[0].ButtonSet, Buttons::Ok);
        // After a failure no viewer is created.
        QVERIFY(!engine.Viewer());
    }

    void messageBoxesHaveFixedTitlesAndEscapeCancels() {
        // With no hook, MessageDlg shows a real QMessageBox.
        platform::SetMessageBoxHook({});
        struct Seen {
            QString Title;
            int Buttons = 0;
            bool Question = false;
        } seen;
        auto answer = [&seen](int key) {
            // A zero timer runs once the dialog's modal loop is running. It records the box and
            // then presses the key.
            QTimer::singleShot(0, [&seen, key] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                seen = {box->windowTitle(), int(box->buttons().size()), box->icon() == QMessageBox::Question};
                QTest::keyClick(box, Qt::Key(key));
            });
        };
        answer(Qt::Key_Escape);
        QCOMPARE(platform::MessageDlg(QStringLiteral("Quit?"), MsgType::Confirmation, Buttons::OkCancel),
                 platform::mrCancel);
        QCOMPARE(seen.Title, QStringLiteral("Confirm"));
        QCOMPARE(seen.Buttons, 2);
        QVERIFY(seen.Question);
        answer(Qt::Key_Return);
        QCOMPARE(platform::MessageDlg(QStringLiteral("Quit?"), MsgType::Confirmation, Buttons::OkCancel),
                 platform::mrOk);
        // Escape on an OK-only box still gives mrOk, since OK is its only button.
        answer(Qt::Key_Escape);
        QCOMPARE(platform::MessageDlg(QStringLiteral("Bad"), MsgType::Error, Buttons::Ok), platform::mrOk);
        QCOMPARE(seen.Title, QStringLiteral("Error"));
        QCOMPARE(seen.Buttons, 1);
        initTestCase(); // the hook again for the tests after this one
    }
};

QTEST_MAIN(WinHelpEngineTest)
#include "WinHelpEngineTest.moc"
