// SPDX-License-Identifier: GPL-3.0-or-later
// The help window on topics with pictures, character and paragraph formats, tables, a non-scrolling
// region, popups, picture hotspots and jumps into other files.
#include "gui/help/HelpViewer.h"
#include "core/winhelp/WinHelpWriter.h"
#include "gui/help/WinHelpEngine.h"
#include "gui/platform/MessageBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>

using namespace chip::winhelp;

namespace {
// A bitmap of one colour with a black pixel in its top left corner.
BitmapSpec Solid(int width, int height, uint32_t colour, uint8_t packing = Packing::Lz77) {
    // The palette is indexed by the pixel values: every pixel is 0 and takes colour, while pixel 1
    // is black. The tests read the image back, so that corner pixel is how they check that rows
    // are not flipped and the palette keeps its order.
    BitmapSpec b;
    b.BitCount = 8;
    b.Width = width;
    b.Height = height;
    b.Palette = {colour, 0x000000, 0xFFFFFF};
    b.Packing = packing;
    // Widths are multiplied as size_t so large pictures, such as the 700 by 40 one used below,
    // cannot overflow int before the allocation.
    b.Pixels.assign(size_t(width) * size_t(height), 0);
    b.Pixels[0] = 1;
    return b;
}

// A negative number together with a non-empty embedded spec places the picture carried in the run
// itself, as the right-margin picture below does, instead of one stored under a number in the
// file.
RunSpec PictureRun(PicturePlace::Placement align, int number, PictureSpec embedded = {},
                   std::string text = {}) {
    RunSpec r{std::move(text)};
    r.Picture = PictureUse{align, number, std::move(embedded)};
    return r;
}

// Where the picture named name lies in view's viewport: found by asking the layout what lies under points
// of a grid, then walking to its edges.
QRect FindPicture(QTextBrowser* view, const QString& name) {
    // The layout works in document coordinates, while mouse clicks go to the viewport, so the
    // scroll offsets are read here and subtracted from the result.
    const QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
    const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const QSize size = view->document()->size().toSize();
    // Probing every second point keeps the search short; the walks below then find each edge to
    // the exact pixel.
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 2) {
            if (layout->imageAt(QPointF(x, y)) != name) continue;
            int left = x, top = y, right = x, bottom = y;
            while (left > 0 && layout->imageAt(QPointF(left - 1, y)) == name)
                --left;
            while (top > 0 && layout->imageAt(QPointF(x, top - 1)) == name)
                --top;
            while (layout->imageAt(QPointF(right + 1, y)) == name)
                ++right;
            while (layout->imageAt(QPointF(x, bottom + 1)) == name)
                ++bottom;
            // Both corners are inclusive pixels, so a picture spanning x 0 to 39 gives a width of
            // 40. An empty QRect comes back when no probed point shows the picture.
            return QRect(QPoint(left, top) - scroll, QPoint(right, bottom) - scroll);
        }
    return QRect();
}
} // namespace

class HelpViewerTest : public QObject {
    Q_OBJECT

private:
    // Every .hlp file the tests write lives here and is removed when the test object is destroyed.
    QTemporaryDir dir_;
    QString help_;
    // Holds the text of each message box the hook caught, in order; it is cleared before every
    // test function.
    std::vector<QString> boxes_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        help_ = dir_.filePath(QStringLiteral("Pictures.hlp"));
        // The fourth field is the number ShowContext opens: ShowContext(help_, 1, ...) shows this
        // topic, and the viewer reports it as topic 0.
        TopicSpec main{"Socket", {}, {"MAIN"}, {1}};
        ParagraphSpec title{{{"Socket and adapter",
                              false,
                              false,
                              {},
                              false,
                              {},
                              FontSpec{"Arial", 28, FontFamily::Swiss, FontAttribute::Bold, 0x000080}}}};
        // Moving the title into the non-scrolling region takes it out of the scrolling topic text,
        // which formatsTablesAndTheNonScrollingRegion checks.
        title.NonScroll = true;
        main.Paragraphs.push_back(title);
        // An inline picture file whose right half jumps to PIN1; a transparent picture at the left margin;
        // an embedded one at the right.
        PictureSpec hot{{Solid(40, 20, 0xFF0000)}};
        // The hotspot starts at x 20 with width 20 and covers the full 20-pixel height, so it is
        // the right half of the 40 by 20 picture. Clicks at x 5 and x 30 test both halves.
        hot.Pictures[0].Hotspots = {{HotspotKind::Jump, 20, 0, 20, 20, "PIN1"}};
        // Run-length packing is used here and LZ77 packing for the other pictures, so both
        // decoders are exercised.
        BitmapSpec clear = Solid(30, 30, 0xFFFFFF, Packing::RunLength);
        // Only the white background colour turns see-through. The black corner pixel stays opaque,
        // which the alpha checks confirm.
        clear.Transparent = true;
        main.Paragraphs.push_back(
            {{PictureRun(PicturePlace::Inline, 1, {}, "Pin one is marked. "),
              PictureRun(PicturePlace::Left, 2, {}, "Text beside the left picture. "),
              PictureRun(PicturePlace::Right, -1, {{Solid(25, 25, 0x00FF00)}}, "And right."),
              {" A popup", false, false, "PIN1", true},
              {" and elsewhere", false, false, "intro", false, "other.hlp"}}});
        ParagraphSpec table{{}, {{{"left cell"}}, {{"right cell"}}}};
        // Column widths are in units of 144 per inch; the test compares them with the screen's
        // logical DPI.
        table.Columns = {{0, 144}, {14, 288}}; // one and two inches
        main.Paragraphs.push_back(table);
        ParagraphSpec centred{{{"centred"}}};
        centred.Format.Align = ParagraphFormat::Centre;
        // 72 units is half an inch, so the left margin should be dpi / 2.
        centred.Format.LeftIndent = 72;
        main.Paragraphs.push_back(centred);
        const chip::WriteResult written =
            WinHelpWriter()
                .Title("Pictures")
                .Topic(main)
                .Topic({"Pin 1", {{{{"Pin one is the square pad."}}}}, {"PIN1"}, {2}})
                .Topic({"Wide", {{{PictureRun(PicturePlace::Inline, 3)}}}, {}, {3}})
                .Picture(1, hot)
                .Picture(2, {{clear}})
                .Picture(3, {{Solid(700, 40, 0x0000FF)}})
                .Save(help_.toStdString());
        // Stops the whole test case here, because every later test opens this file.
        QVERIFY2(written.Ok, written.Error.c_str());
        // Every message box is routed into boxes_ and answered OK, so no dialog blocks the test
        // and its text can be checked.
        platform::SetMessageBoxHook([this](const QString& text, platform::MsgType, platform::Buttons) {
            boxes_.push_back(text);
            return platform::mrOk;
        });
    }
    // Removes the hook so later code gets real message boxes again.
    void cleanupTestCase() { platform::SetMessageBoxHook({}); }
    void init() { boxes_.clear(); }

    void picturesStandInlineAndAtTheMarginsWithTheirPixels() {
        platform::WinHelpEngine engine;
        engine.ShowContext(help_, 1, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        // Waits for the window to appear, so the document is laid out before FindPicture asks for
        // positions.
        QVERIFY(viewer && QTest::qWaitForWindowExposed(viewer));
        QTextBrowser* view = viewer->TopicView();
        const auto& pictures = viewer->Pictures(view);
        // Pictures are listed in document order: 0 inline, 1 at the left margin, 2 the embedded
        // one at the right.
        QCOMPARE(pictures.size(), size_t(3));
        QCOMPARE(QSize(pictures[0].Width, pictures[0].Height), QSize(40, 20));
        QCOMPARE(QSize(pictures[2].Width, pictures[2].Height), QSize(25, 25));
        const QImage hot =
            view->document()
                ->resource(QTextDocument::ImageResource, QUrl(platform::PlacedPicture::Name(0)))
                .value<QImage>();
        QCOMPARE(hot.size(), QSize(40, 20));
        // The top-left pixel is the black one Solid sets, so this also checks that rows are not
        // flipped.
        QCOMPARE(hot.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(hot.pixelColor(10, 10), QColor(Qt::red));
        const QImage clear =
            view->document()
                ->resource(QTextDocument::ImageResource, QUrl(platform::PlacedPicture::Name(1)))
                .value<QImage>();
        // The transparent picture's own colour is white, so its body becomes fully transparent.
        QCOMPARE(clear.pixelColor(10, 10).alpha(), 0); // the window's background shows through its white
        QCOMPARE(clear.pixelColor(0, 0).alpha(), 255);

        // The left and right pictures float in frames at the margins; the text flows beside them.
        std::vector<QTextFrameFormat::Position> floats;
        // Only frames whose position is not InFlow count, so tables and other in-flow frames are
        // skipped.
        for (QTextFrame* frame : view->document()->rootFrame()->childFrames())
            if (frame->frameFormat().position() != QTextFrameFormat::InFlow)
                floats.push_back(frame->frameFormat().position());
        QCOMPARE(floats, (std::vector<QTextFrameFormat::Position>{QTextFrameFormat::FloatLeft,
                                                                  QTextFrameFormat::FloatRight}));
        const QRect left = FindPicture(view, platform::PlacedPicture::Name(1));
        const QRect right = FindPicture(view, platform::PlacedPicture::Name(2));
        QVERIFY(left.isValid() && right.isValid());
        // The right picture must start past the middle of the viewport; the message prints its
        // left edge when this fails.
        QVERIFY2(right.left() > view->viewport()->width() / 2, qPrintable(QString::number(right.left())));
        // The left picture must sit near the left edge, less than 30 pixels in.
        QVERIFY(left.left() < 30);
        delete viewer;
    }

    void formatsTablesAndTheNonScrollingRegion() {
        platform::WinHelpEngine engine;
        engine.ShowContext(help_, 1, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        // This test does not wait for the window to appear: isVisible only needs show() to have
        // run on the viewer.
        QVERIFY(viewer->NonScrollView()->isVisible());
        QCOMPARE(viewer->NonScrollView()->toPlainText(), QStringLiteral("Socket and adapter"));
        QVERIFY(!viewer->TopicView()->toPlainText().contains(QStringLiteral("Socket and adapter")));
        const QTextCharFormat heading =
            viewer->NonScrollView()->document()->begin().begin().fragment().charFormat();
        QCOMPARE(heading.font().pointSizeF(), 14.0);
        QVERIFY(heading.font().bold());
        QCOMPARE(heading.foreground().color(), QColor(0, 0, 0x80));
        // The whole region shows, however wide the window.
        QCOMPARE(viewer->NonScrollView()->verticalScrollBar()->maximum(), 0);

        QTextTable* table = nullptr;
        for (QTextFrame* frame : viewer->TopicView()->document()->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(frame)) table = t;
        QVERIFY(table);
        QCOMPARE(table->columns(), 2);
        const auto widths = table->format().columnWidthConstraints();
        const double dpi = viewer->logicalDpiY();
        // 144 units is one inch, so the first column should be dpi wide and the second, at 288
        // units, twice that, each rounded to whole pixels.
        QCOMPARE(widths[0], QTextLength(QTextLength::FixedLength, std::round(dpi)));
        QCOMPARE(widths[1], QTextLength(QTextLength::FixedLength, std::round(2 * dpi)));
        QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("right cell"));

        // The centred paragraph is the topic's last, so lastBlock reaches it without searching.
        QTextBlock centred = viewer->TopicView()->document()->lastBlock();
        QCOMPARE(centred.text(), QStringLiteral("centred"));
        QCOMPARE(centred.blockFormat().alignment(), Qt::AlignHCenter);
        QCOMPARE(centred.blockFormat().leftMargin(), std::round(dpi / 2));

        // ShowTopic takes the zero-based index, so 1 is "Pin 1", the second topic written.
        viewer->ShowTopic(1); // no non-scrolling region: the title heads the topic
        QVERIFY(viewer->NonScrollView()->isHidden());
        // With no non-scrolling region the title becomes the topic's first line, followed by its
        // text.
        QVERIFY(viewer->TopicView()->toPlainText().startsWith(QStringLiteral("Pin 1\nPin one is")));
        delete viewer;
    }

    void popupsOpenBesideTheLinkAndJumpsIntoOtherFilesAreExplained() {
        platform::WinHelpEngine engine;
        engine.ShowContext(help_, 1, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        const QString html = viewer->TopicView()->toHtml();
        // Both link kinds are checked in the HTML, because their anchors carry these schemes.
        QVERIFY(html.contains(QStringLiteral("href=\"popup:")));
        QVERIFY(html.contains(QStringLiteral("href=\"external:other.hlp#")));
        // No popup exists until a popup link is followed.
        QVERIFY(!viewer->PopupView());
        const QRegularExpressionMatch popup =
            QRegularExpression(QStringLiteral("href=\"(popup:\\d+)\"")).match(html);
        // Emitting the browser's signal stands for a click on that anchor.
        emit viewer->TopicView()->anchorClicked(QUrl(popup.captured(1)));
        QTextBrowser* shown = viewer->PopupView();
        QVERIFY(shown);
        QCOMPARE(shown->toPlainText(), QStringLiteral("Pin one is the square pad."));
        QCOMPARE(viewer->CurrentTopic(), 0); // the topic stays
        // A popup adds nothing to the history, so Back stays unavailable.
        QVERIFY(!viewer->CanGoBack());

        // Escape closes the popup, after which PopupView returns null again.
        QTest::keyClick(shown, Qt::Key_Escape);
        QVERIFY(!viewer->PopupView());

        // Jumps into other files are not followed. One message box names the file and says why.
        emit viewer->TopicView()->anchorClicked(QUrl(QStringLiteral("external:other.hlp")));
        QCOMPARE(boxes_.size(), size_t(1));
        QVERIFY(boxes_[0].contains(QStringLiteral("other.hlp")));
        QVERIFY(boxes_[0].contains(QStringLiteral("cannot be followed")));
        QCOMPARE(viewer->CurrentTopic(), 0);
        delete viewer;
    }

    void aPicturesHotspotIsALink() {
        platform::WinHelpEngine engine;
        engine.ShowContext(help_, 1, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QTextBrowser* view = viewer->TopicView();
        const QRect picture = FindPicture(view, platform::PlacedPicture::Name(0));
        // The layout counts the line's descent below an inline picture as the picture's too.
        QCOMPARE(picture.width(), 40);
        // Only a lower bound is checked for the height, because of the descent the comment above
        // describes.
        QVERIFY(picture.height() >= 20);
        // The left half is no hotspot, the right half jumps to "Pin 1".
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, picture.topLeft() + QPoint(5, 10));
        QCOMPARE(viewer->CurrentTopic(), 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, picture.topLeft() + QPoint(30, 10));
        // Topic 1 is "Pin 1", the PIN1 context the hotspot targets.
        QCOMPARE(viewer->CurrentTopic(), 1);
        // Back returns from the hotspot jump, which shows the jump went into the history.
        viewer->Back();
        QCOMPARE(viewer->CurrentTopic(), 0);
        delete viewer;
    }

    // Macros that only move within help files run; any other keeps its button or link, does nothing and
    // says so in its tooltip. Buttons and embedded windows are drawn as buttons.
    // Find lists the topics that hold every word as the search goes, and a chosen one is shown; Back leads
    // back to the list.
    void findListsTheTopicsHoldingTheWords() {
        const QString file = dir_.filePath(QStringLiteral("Find.hlp"));
        WinHelpWriter w;
        w.Title("Find");
        // Only topics whose index modulo 500 is 7 hold the search words: 7, 507, 1007 and 1507.
        // The other 1996 are filler, so the search has to scan a large file.
        for (int i = 0; i < 2000; ++i)
            w.Topic({"Topic " + std::to_string(i),
                     {{{{i % 500 == 7 ? "A serial EEPROM, " + std::to_string(i)
                                      : "Filler " + std::to_string(i)}}}},
                     {"T" + std::to_string(i)},
                     {uint32_t(i + 1)}});
        QVERIFY(w.Save(file.toStdString()).Ok);
        platform::WinHelpEngine engine;
        engine.ShowContext(file, 1, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(viewer && QTest::qWaitForWindowExposed(viewer));

        viewer->ShowFind();
        QVERIFY(viewer->FindShown());
        // The words are typed in the opposite order and in mixed case, yet all four topics still
        // match.
        QTest::keyClicks(viewer->FindEdit(), "eeprom SERIAL");
        // Waits, because FindDone only turns true some time after the typing ends.
        QTRY_VERIFY(viewer->FindDone());
        QStringList titles;
        for (int i = 0; i < viewer->FindList()->count(); ++i)
            titles << viewer->FindList()->item(i)->text();
        // Results come in topic order.
        QCOMPARE(titles, QStringList({"Topic 7", "Topic 507", "Topic 1007", "Topic 1507"}));
        QCOMPARE(viewer->FindStatus()->text(), QStringLiteral("4 topics found"));
        // The first result is selected, so the keys below act on the list at once.
        QCOMPARE(viewer->FindList()->currentRow(), 0);

        QTest::keyClick(viewer->FindList(), Qt::Key_Down);
        // Down moves to row 1 and Return opens it, so "Topic 507" should be shown and the find
        // pane closed.
        QTest::keyClick(viewer->FindList(), Qt::Key_Return);
        QVERIFY(!viewer->FindShown());
        QVERIFY(viewer->TopicView()->toPlainText().contains(QStringLiteral("A serial EEPROM, 507")));
        // Back returns to the previous topic and does not reopen the find pane.
        viewer->Back();
        QVERIFY(!viewer->FindShown());
        viewer->ShowFind(viewer->FindEdit()->text());
        // No QTRY is needed: reopening with the same text keeps the earlier results instead of
        // searching again.
        QCOMPARE(viewer->FindList()->count(), 4); // the same search, its results kept

        // Changing the text starts a new search, which has to finish before its empty result is
        // checked.
        viewer->FindEdit()->setText(QStringLiteral("nowhere"));
        QTRY_VERIFY(viewer->FindDone());
        QCOMPARE(viewer->FindList()->count(), 0);
        QCOMPARE(viewer->FindStatus()->text(), QStringLiteral("0 topics found"));
    }

    void navigationMacrosRunAndOthersStayInert() {
        const QString file = dir_.filePath(QStringLiteral("Macros.hlp"));
        const QString beside = dir_.filePath(QStringLiteral("Beside.hlp"));
        // Beside.hlp sits in the same temporary folder as Macros.hlp, which is what the "into a
        // file beside" case needs.
        QVERIFY(WinHelpWriter()
                    .Title("Beside")
                    .Topic({"Beside intro", {{{{"In the other file."}}}}, {"INTRO"}})
                    .Topic({"Beside second", {{{{"Second beside."}}}}, {"SECOND"}})
                    .Save(beside.toStdString())
                    .Ok);
        auto macroRun = [](std::string text, std::string macro) {
            RunSpec r{std::move(text)};
            r.Macro = std::move(macro);
            return r;
        };
        auto button = [](std::string text) {
            RunSpec r;
            // A button's text is split at commas: a leading "!" marks a label followed by a macro,
            // as pictures[0].Label "Run it" shows. "mvbmp.dll,Viewer,bm9" instead names an
            // embedded window.
            r.Button = ButtonSpec{PicturePlace::Inline, std::move(text)};
            return r;
        };
        TopicSpec main{"Start", {}, {"START"}, {1}};
        main.Paragraphs.push_back(
            {{{"Click "}, button("!Run it,ExecProgram(`notepad.exe', 0)"), {" to start."}}});
        main.Paragraphs.push_back(
            {{button("!Related Topics,KLink(`socket')"), {" "}, button("mvbmp.dll,Viewer,bm9")}});
        // The fifth field holds keywords for JK and KLink, and the sixth holds the A-keywords AL
        // looks up. Both second and third carry "socket" and "ADAPTERS", so AL finds two topics.
        TopicSpec second{"Second", {{{{"The second."}}}}, {"SECOND"}, {2}, {"socket"}, {"ADAPTERS"}};
        TopicSpec third{"Third",    {{{{"The third, "}, macroRun("back", "Back()")}}},
                        {"THIRD"},  {3},
                        {"socket"}, {"ADAPTERS"}};
        QVERIFY(WinHelpWriter()
                    .Title("Macros")
                    .Topic(main)
                    .Topic(second)
                    .Topic(third)
                    .Save(file.toStdString())
                    .Ok);

        platform::WinHelpEngine engine;
        engine.ShowContext(file, 1, nullptr);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(viewer && QTest::qWaitForWindowExposed(viewer));
        // Each of the three buttons takes one object replacement character in the text.
        QCOMPARE(viewer->TopicView()->toPlainText().count(QChar::ObjectReplacementCharacter), 3);
        const auto& pictures = viewer->Pictures(viewer->TopicView());
        QCOMPARE(pictures.size(), size_t(3));
        QVERIFY(pictures[0].Button && pictures[1].Button && pictures[2].Button);
        QCOMPARE(pictures[0].Label, std::string("Run it"));
        // The embedded window is drawn as a button, but clicking it does nothing.
        QVERIFY2(pictures[2].Hotspots.empty(), "a window runs nothing");

        struct Case {
            const char* what;
            std::string macro;
            int topic;    // shown after it, -1: the chooser
            QString file; // the file shown after it
        };
        const Case cases[] = {
            {"not run", "ExecProgram(`notepad.exe', 0)", 0, file},
            {"malformed", "JI(`',`SECOND'", 0, file},
            {"jump by name", "JI(`',`SECOND')", 1, file},
            {"jump by number", "JumpContext(`', 3)", 2, file},
            {"keyword jump", "JK(`',`socket')", 1, file},
            {"one A-keyword of two topics", "AL(`ADAPTERS')", -1, file},
            {"contents", "Contents()", 0, file},
            {"into a file beside", "JI(`beside.hlp',`SECOND')", 1, beside},
            {"into a file elsewhere", "JI(`../elsewhere/x.hlp',`SECOND')", 0, file},
        };
        for (const Case& c : cases) {
            // Each case starts again from the first topic of Macros.hlp, so one case's jump cannot
            // affect the next.
            engine.ShowContext(file, 1, nullptr);
            boxes_.clear();
            // The QPoint is where a popup or chooser would open, and it does not affect where a
            // jump goes.
            viewer->FollowLink({platform::HelpLink::Macro, 0, {}, c.macro}, QPoint(10, 10));
            if (c.topic < 0) {
                QVERIFY2(viewer->ChooserShown(), c.what);
                QCOMPARE(viewer->ChooserTitle(), QStringLiteral("Topics Found"));
                QCOMPARE(viewer->ChooserList()->count(), 2);
            } else {
                QVERIFY2(!viewer->ChooserShown(), c.what);
                QVERIFY2(viewer->CurrentTopic() == c.topic, c.what);
                // Path is compared in native separators, so the expected file is converted the
                // same way.
                QVERIFY2(viewer->Path() == QDir::toNativeSeparators(c.file),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), viewer->Path())));
            }
            const bool inert =
                std::string_view(c.what) == "not run" || std::string_view(c.what) == "malformed";
            QCOMPARE(platform::MacroRuns(c.macro), !inert);
        }
        // boxes_ is cleared at the start of every case, so this checks only the last one, the jump
        // into a file elsewhere. It must raise exactly one box.
        QCOMPARE(boxes_.size(), size_t(1)); // the file elsewhere is named
        QVERIFY(boxes_[0].contains(QStringLiteral("x.hlp")));

        // A click on the "Run it" button does nothing; its tooltip says why. "Related Topics" offers the
        // topics of its keyword.
        engine.ShowContext(file, 1, nullptr);
        QTextBrowser* view = viewer->TopicView();
        const QRect run = FindPicture(view, platform::PlacedPicture::Name(0));
        QVERIFY(!run.isEmpty());
        // The click lands inside the "Run it" button, whose macro is not run, so the topic stays
        // and no chooser opens.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, run.center());
        QCOMPARE(viewer->CurrentTopic(), 0);
        QVERIFY(!viewer->ChooserShown());
        QTextCursor at(view->document());
        // A cursor's charFormat is that of the character before it, so the position just past the
        // first replacement character gives that button's own format.
        at.setPosition(view->toPlainText().indexOf(QChar::ObjectReplacementCharacter) + 1);
        QCOMPARE(at.charFormat().toolTip(), QString::fromLatin1(platform::MacroNotRunTip));
        const QRect related = FindPicture(view, platform::PlacedPicture::Name(1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, related.center());
        QVERIFY(viewer->ChooserShown());
        QCOMPARE(viewer->ChooserTitle(), QStringLiteral("Topics Found"));
        // A macro link in text runs too: Back from the third topic.
        viewer->ChooseTopic(1);
        // Choosing from the chooser adds a history entry, and the Back() macro below relies on it
        // to return to topic 0.
        QCOMPARE(viewer->CurrentTopic(), 2);
        const QString html = view->toHtml();
        const QRegularExpressionMatch back =
            QRegularExpression(QStringLiteral("href=\"(macro:[^\"]+)\"")).match(html);
        QVERIFY2(back.hasMatch(), qPrintable(html));
        emit view->anchorClicked(QUrl(back.captured(1)));
        QCOMPARE(viewer->CurrentTopic(), 0);
        delete viewer;
    }

    // The window opens wide enough for its widest picture where the screen allows.
    void theWidestPictureNeedsNoSidewaysScrolling() {
        QWidget owner;
        // The owner is made 200 pixels smaller than the available area on each axis. The viewer is
        // opened over it and still has to grow to fit the 700-pixel picture.
        owner.setGeometry(QApplication::primaryScreen()->availableGeometry().adjusted(100, 100, -100, -100));
        owner.show();
        platform::WinHelpEngine engine;
        // Context 3 opens "Wide", whose only content is the 700 by 40 picture.
        engine.ShowContext(help_, 3, &owner);
        platform::HelpViewer* viewer = engine.Viewer();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        // On screens under 800 pixels wide the window cannot reach 700 plus its frame, so the
        // check is skipped.
        if (QApplication::primaryScreen()->availableGeometry().width() < 800) QSKIP("screen too narrow");
        // Retried until the scroll bar's maximum reaches 0, because the window may be resized
        // after it first appears.
        QTRY_COMPARE(viewer->TopicView()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(viewer->TopicView()->viewport()->width() >= 700);
        delete viewer;
    }
};

QTEST_MAIN(HelpViewerTest)
#include "HelpViewerTest.moc"
