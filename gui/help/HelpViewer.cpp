// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/help/HelpViewer.h"

#include "gui/platform/FileName.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/Text.h"

#include "core/base/FileLookup.h"
#include "core/base/Win1252.h"
#include "core/winhelp/Macros.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {

namespace {
// Indexes into pages_: the pages are inserted in this order, so each value is also the stack index
// that setCurrentIndex and currentIndex use.
enum Page { TopicPage = 0, KeywordPage = 1, ChooserPage = 2, FindPage = 3 };

// The widest and tallest a popup grows before it wraps or scrolls.
constexpr int PopupMaxWidth = 480;
// The narrowest a popup is made, even when its text needs less width.
constexpr int PopupMinWidth = 160;
} // namespace

// Builds the button bar and the four stacked pages, then wires each button, list and edit to the
// handlers below. The topic page stacks the non-scrolling region above the scrolling text.
HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window, open help or not
    setObjectName(QStringLiteral("HelpViewer"));
    resize(560, 480);

    back_ = new QToolButton(this);
    back_->setText(QStringLiteral("&Back"));
    index_ = new QToolButton(this);
    index_->setText(QStringLiteral("&Keywords"));
    find_ = new QToolButton(this);
    find_->setText(QStringLiteral("&Find"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addWidget(index_);
    bar->addWidget(find_);
    bar->addStretch();

    auto* topicPage = new QWidget(this);
    // The region stays hidden until a topic has non-scrolling paragraphs. Its scroll bars are off
    // because FitNonScroll makes its height exactly that of its content.
    nonScroll_ = NewTopicBrowser(topicPage);
    nonScroll_->setObjectName(QStringLiteral("NonScrollingRegion"));
    nonScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nonScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nonScroll_->hide();
    text_ = NewTopicBrowser(topicPage);
    auto* topicLayout = new QVBoxLayout(topicPage);
    topicLayout->setContentsMargins(0, 0, 0, 0);
    topicLayout->setSpacing(0);
    topicLayout->addWidget(nonScroll_);
    // Stretch 1 gives the scrolling text all the height the region leaves.
    topicLayout->addWidget(text_, 1);

    auto* keywordPage = new QWidget(this);
    search_ = new QLineEdit(keywordPage);
    search_->setPlaceholderText(QStringLiteral("Type a word to find it in the index"));
    keywords_ = new QListWidget(keywordPage);
    auto* display = new QPushButton(QStringLiteral("&Display"), keywordPage);
    auto* keywordLayout = new QVBoxLayout(keywordPage);
    keywordLayout->addWidget(new QLabel(QStringLiteral("Keywords:"), keywordPage));
    keywordLayout->addWidget(search_);
    keywordLayout->addWidget(keywords_);
    keywordLayout->addWidget(display, 0, Qt::AlignRight);

    auto* chooserPage = new QWidget(this);
    chooserLabel_ = new QLabel(chooserPage);
    chooser_ = new QListWidget(chooserPage);
    auto* show = new QPushButton(QStringLiteral("&Display"), chooserPage);
    auto* chooserLayout = new QVBoxLayout(chooserPage);
    chooserLayout->addWidget(chooserLabel_);
    chooserLayout->addWidget(chooser_);
    chooserLayout->addWidget(show, 0, Qt::AlignRight);

    auto* findPage = new QWidget(this);
    findEdit_ = new QLineEdit(findPage);
    findEdit_->setObjectName(QStringLiteral("FindEdit"));
    findEdit_->setPlaceholderText(QStringLiteral("Type words to find the topics that hold them all"));
    findList_ = new QListWidget(findPage);
    findList_->setObjectName(QStringLiteral("FindList"));
    findStatus_ = new QLabel(findPage);
    auto* displayFound = new QPushButton(QStringLiteral("&Display"), findPage);
    auto* findFooter = new QHBoxLayout;
    findFooter->addWidget(findStatus_, 1);
    findFooter->addWidget(displayFound);
    auto* findLayout = new QVBoxLayout(findPage);
    findLayout->addWidget(new QLabel(QStringLiteral("Find the topics that hold these words:"), findPage));
    findLayout->addWidget(findEdit_);
    findLayout->addWidget(findList_);
    findLayout->addLayout(findFooter);
    // An interval of 0 fires whenever the event loop is idle, so a search runs in FindStep's time
    // slices while input is still handled.
    findTimer_.setInterval(0);
    connect(&findTimer_, &QTimer::timeout, this, [this] { FindStep(); });

    pages_ = new QStackedWidget(this);
    // The pages are inserted in ascending index order, so their positions match the Page values.
    pages_->insertWidget(TopicPage, topicPage);
    pages_->insertWidget(KeywordPage, keywordPage);
    pages_->insertWidget(ChooserPage, chooserPage);
    pages_->insertWidget(FindPage, findPage);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pages_);

    connect(back_, &QToolButton::clicked, this, [this] { Back(); });
    // The keyword page reopens filtered by whatever was typed there before.
    connect(index_, &QToolButton::clicked, this, [this] { ShowKeywords(search_->text()); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { FilterKeywords(t); });
    // Enter takes the row that FilterKeywords selected while typing.
    connect(search_, &QLineEdit::returnPressed, this, [this] { ChooseKeyword(keywords_->currentRow()); });
    connect(keywords_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChooseKeyword(keywords_->row(item)); });
    connect(display, &QPushButton::clicked, this, [this] { ChooseKeyword(keywords_->currentRow()); });
    connect(chooser_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChooseTopic(chooser_->row(item)); });
    connect(show, &QPushButton::clicked, this, [this] { ChooseTopic(chooser_->currentRow()); });
    connect(find_, &QToolButton::clicked, this, [this] { ShowFind(findEdit_->text()); });
    // Every edit restarts the search from the first topic.
    connect(findEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { StartFind(t); });
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { ChooseFound(findList_->currentRow()); });
    connect(findList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChooseFound(findList_->row(item)); });
    connect(displayFound, &QPushButton::clicked, this, [this] { ChooseFound(findList_->currentRow()); });
    // With no history and no topic, Back starts disabled.
    UpdateButtons();
}

// Switching to the same file pointer does nothing. Otherwise the shown topic is pushed as a visit,
// so Back can return into the previous file. current_ becomes -1 (no topic) until ShowTopic is
// called.
void HelpViewer::SetFile(std::shared_ptr<const chip::winhelp::WinHelpFile> file, const QString& path) {
    if (file == file_) return;
    // This must run while file_ is still the old file: finder_ was built on it. DropFind also
    // clears the find edit with its signals blocked, so no search starts on either file.
    DropFind(); // its texts are those of the file shown before
    if (file_ && current_ >= 0) history_.push_back({file_, path_, current_});
    file_ = std::move(file);
    path_ = path;
    current_ = -1;
    const QString title = file_ ? FromWin1252(file_->Title()) : QString();
    setWindowTitle(title.isEmpty() ? path : title);
    text_->clear();
    nonScroll_->clear();
    nonScroll_->hide();
    // The keyword list is filled when it is first shown: a large index would slow every first topic.
    keywords_->clear();
    keywordsFilled_ = false;
    UpdateButtons();
}

// Any index outside the file's topics, including -1, is ignored. A visit is pushed only when a
// different topic replaces a shown one, so showing the same topic again does not grow the history.
void HelpViewer::ShowTopic(int topic) {
    if (!file_ || topic < 0 || size_t(topic) >= file_->Topics().size()) return;
    if (current_ >= 0 && current_ != topic) history_.push_back({file_, path_, current_});
    current_ = topic;
    Render();
    pages_->setCurrentIndex(TopicPage);
    UpdateButtons();
}

// Sizes the window for TopicColumns average characters by TopicLines lines plus everything around
// the text. The result is bounded by the owner's screen, centred over the owner and then kept on
// that screen.
void HelpViewer::PlaceOver(const QWidget* owner) {
    placed_ = true;
    const QScreen* where = owner && owner->screen() ? owner->screen() : screen();
    const QRect area = where ? where->availableGeometry() : QRect(0, 0, 1024, 768);
    // What the window adds around the text: margins, buttons, frame and the vertical scroll bar.
    if (layout()) layout()->activate();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text_);
    const int frame = 2 * text_->frameWidth();
    // chrome is the window minus the page area, plus the browser's two frame edges and room for a
    // vertical scroll bar.
    const QSize chrome = size() - pages_->size() + QSize(frame + scrollBar, frame);
    // The narrowest width the topic takes: its longest word, its widest picture, or its tables at their
    // least, in the scrolling part and the non-scrolling region.
    const QFontMetrics metrics(text_->font());
    int textWidth = metrics.averageCharWidth() * TopicColumns;
    for (const QTextBrowser* view : {text_, nonScroll_}) {
        if (view->isHidden() && view == nonScroll_) continue;
        // The document is laid out on a clone so the view's own layout is untouched. A text width
        // of 0 makes it wrap everywhere it can, so its width is the least the content needs.
        std::unique_ptr<QTextDocument> topic(view->document()->clone());
        topic->setTextWidth(0);
        textWidth = std::max(textWidth, int(std::ceil(topic->size().width())));
    }
    // The non-scrolling region comes on top of the lines of the scrolling part.
    const int fixedHeight = nonScroll_->isHidden() ? 0 : nonScroll_->height();
    // The result grows to at least minimumSizeHint, so the buttons always fit.
    const QSize wanted = (QSize(textWidth, metrics.lineSpacing() * TopicLines + fixedHeight) + chrome)
                             .expandedTo(minimumSizeHint());
    // The frame stays on the screen too, where the system knows it before the window is shown (Windows
    // and the offscreen platform do once the window exists; X11 not before it is mapped).
    if (!testAttribute(Qt::WA_WState_Created)) create();
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // The client size is capped at the available area less the frame, so the frame fits on the
    // screen too.
    resize(wanted.boundedTo(area.size().shrunkBy(margins)));
    QRect placed(QPoint(), size().grownBy(margins));
    placed.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    // The left edge is clamped into [area.left, area.right + 1 − width]. The std::max pins it to
    // area.left when the window is wider than the area. Example: area 0..1023, width 600, centre
    // 900 gives left 600, clamped to 424.
    placed.moveLeft(
        std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width())));
    placed.moveTop(
        std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height())));
    move(placed.topLeft());
}

// TopicAt's result goes through ShowTopic's range check, so an offset with no topic shows nothing.
void HelpViewer::ShowOffset(uint32_t offset) {
    if (file_) ShowTopic(file_->TopicAt(offset));
}

// On another page with a topic still shown, Back only returns to that topic and leaves the history
// alone. Otherwise it pops the last visit, switching files when the visit was in another one. The
// topic being left is not pushed back.
void HelpViewer::Back() {
    if (pages_->currentIndex() != TopicPage && current_ >= 0) {
        pages_->setCurrentIndex(TopicPage);
    } else if (!history_.empty()) {
        Visit last = std::move(history_.back());
        history_.pop_back();
        if (last.File != file_) {
            // This runs before file_ is replaced, for the same reason as in SetFile.
            DropFind();
            file_ = std::move(last.File);
            path_ = last.Path;
            const QString title = FromWin1252(file_->Title());
            setWindowTitle(title.isEmpty() ? path_ : title);
            keywords_->clear();
            keywordsFilled_ = false;
        }
        current_ = last.Topic;
        Render();
        pages_->setCurrentIndex(TopicPage);
    }
    UpdateButtons();
}

// setText emits textChanged, which filters the list, only when the text changes. The explicit
// FilterKeywords call covers text equal to what the edit already holds.
void HelpViewer::ShowKeywords(const QString& text) {
    if (!keywordsFilled_) FillKeywords();
    pages_->setCurrentIndex(KeywordPage);
    search_->setText(text);
    FilterKeywords(text);
    search_->setFocus();
    UpdateButtons();
}

bool HelpViewer::KeywordsShown() const {
    return pages_->currentIndex() == KeywordPage;
}
bool HelpViewer::ChooserShown() const {
    return pages_->currentIndex() == ChooserPage;
}

// A row's UserRole holds its index in file_->Keywords(), so rows hidden by the filter do not shift
// the mapping. The keyword's distinct topics lead to a message when there are none, the topic
// itself when there is one, or the chooser when there are several.
void HelpViewer::ChooseKeyword(int row) {
    if (!file_ || row < 0 || row >= keywords_->count()) return;
    const size_t index = keywords_->item(row)->data(Qt::UserRole).toULongLong();
    const chip::winhelp::Keyword& keyword = file_->Keywords()[index];
    chooserTopics_.clear();
    for (uint32_t offset : keyword.Offsets) {
        const int topic = file_->TopicAt(offset);
        // Several offsets of a keyword can lie in the same topic, so each topic is kept once, in
        // its first offset's order.
        if (topic >= 0 &&
            std::find(chooserTopics_.begin(), chooserTopics_.end(), topic) == chooserTopics_.end())
            chooserTopics_.push_back(topic);
    }
    if (chooserTopics_.empty()) {
        MessageDlg(QStringLiteral("The keyword \"%1\" has no topic in the help file %2.")
                       .arg(FromWin1252(keyword.Text), path_),
                   MsgType::Information, Buttons::Ok, this);
        return;
    }
    if (chooserTopics_.size() == 1) {
        ShowTopic(chooserTopics_.front());
        return;
    }
    ShowChoice(chooserTopics_, QStringLiteral("Topics for \"%1\":").arg(FromWin1252(keyword.Text)));
}

// Row i of chooser_ stands for chooserTopics_[i], which ChooseTopic relies on. topics may be
// chooserTopics_ itself, as ChooseKeyword passes it.
void HelpViewer::ShowChoice(const std::vector<int>& topics, const QString& heading) {
    chooserTopics_ = topics;
    chooserLabel_->setText(heading);
    chooser_->clear();
    for (int topic : chooserTopics_)
        chooser_->addItem(FromWin1252(file_->Topics()[size_t(topic)].Title));
    // The first row is preselected, so Enter or the Display button works without a click.
    chooser_->setCurrentRow(0);
    pages_->setCurrentIndex(ChooserPage);
    chooser_->setFocus();
    UpdateButtons();
}

QString HelpViewer::ChooserTitle() const {
    return chooserLabel_->text();
}

void HelpViewer::ChooseTopic(int row) {
    if (row >= 0 && size_t(row) < chooserTopics_.size()) ShowTopic(chooserTopics_[size_t(row)]);
}

// The browser does not follow links itself: anchorClicked turns the URL into a HelpLink, and URLs
// ParseHelpLink rejects are ignored. The viewport's events go to eventFilter for picture hotspots.
// Mouse tracking delivers moves without a pressed button, for the hand cursor.
QTextBrowser* HelpViewer::NewTopicBrowser(QWidget* parent) {
    auto* view = new QTextBrowser(parent);
    view->setOpenLinks(false);
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    connect(view, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // The cursor's global position places a popup at the click.
        if (const auto link = ParseHelpLink(url)) FollowLink(*link, QCursor::pos());
    });
    return view;
}

// A logical DPI of 0 or less falls back to 96, the TopicDocument default.
double HelpViewer::Dpi() const {
    return logicalDpiY() > 0 ? logicalDpiY() : 96;
}

// If any paragraph is non-scrolling, the region gets those paragraphs without a title and the
// scrolling view gets the rest, again without a title. Otherwise the scrolling view gets the whole
// text headed by the title. A popup of the previous topic is hidden.
void HelpViewer::Render() {
    if (!file_ || current_ < 0) return;
    const chip::winhelp::TopicText text = file_->Text(size_t(current_));
    const bool hasNonScroll = std::any_of(text.Paragraphs.begin(), text.Paragraphs.end(),
                                          [](const chip::winhelp::Paragraph& p) { return p.NonScroll; });
    TopicDocument doc(*file_, Dpi());
    if (hasNonScroll) {
        // The region heads the topic as its author made it: no title above it.
        doc.Build(*nonScroll_->document(), text, TopicDocument::NonScrolling, false);
        // Pictures() reflects only the last Build, so it is copied before the second Build
        // replaces it.
        nonScrollPictures_ = doc.Pictures();
    } else {
        nonScroll_->clear();
        nonScrollPictures_.clear();
    }
    nonScroll_->setVisible(hasNonScroll);
    doc.Build(*text_->document(), text, TopicDocument::Scrolling, !hasNonScroll);
    textPictures_ = doc.Pictures();
    // This runs after setVisible, because FitNonScroll does nothing while the region is hidden.
    FitNonScroll();
    if (popup_) popup_->hide();
}

// The region's document is wrapped at the viewport's width, then the view is fixed to that height
// plus its two frame edges. Example: a height of 40.3 and a frame of 1 give 41 + 2 = 43.
void HelpViewer::FitNonScroll() {
    if (nonScroll_->isHidden()) return;
    QTextDocument* doc = nonScroll_->document();
    doc->setTextWidth(nonScroll_->viewport()->width());
    nonScroll_->setFixedHeight(int(std::ceil(doc->size().height())) + 2 * nonScroll_->frameWidth());
}

// A new width rewraps the region, which can change the height it needs.
void HelpViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitNonScroll();
}

// Picks the picture list built for the given view. The scrolling text's list is the fallback, and
// the popupText_ test keeps a null view from matching before the popup exists.
const std::vector<PlacedPicture>& HelpViewer::Pictures(const QTextBrowser* view) const {
    if (view == nonScroll_) return nonScrollPictures_;
    if (view == popupText_ && popupText_) return popupPictures_;
    return textPictures_;
}

// pos is in viewport coordinates, so the scroll offsets are added to reach document coordinates.
// The picture under the point is found by its resource name; when several names match, the last
// index wins. The point is then made relative to the picture, and the first hotspot rectangle
// holding it gives the link.
std::optional<HelpLink> HelpViewer::HotspotAt(QTextBrowser* view, const QPoint& pos) const {
    if (!file_) return std::nullopt;
    const QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
    const QPointF at =
        QPointF(pos) + QPointF(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const QString name = layout->imageAt(at);
    const std::vector<PlacedPicture>& pictures = Pictures(view);
    size_t index = pictures.size();
    for (size_t i = 0; i < pictures.size(); ++i)
        if (PlacedPicture::Name(i) == name) index = i;
    if (index == pictures.size() || pictures[index].Hotspots.empty()) return std::nullopt;
    // The picture's top left: as far left and up from the point as the same picture lies under it.
    const PlacedPicture& p = pictures[index];
    double left = at.x(), top = at.y();
    // The picture's left edge is found by stepping left one pixel while the same image is still
    // there, at most Width steps. Example: a picture at x 50 clicked at x 80 stops at 50, giving a
    // local x of 30.
    for (int i = 0; i < p.Width && left >= 1 && layout->imageAt(QPointF(left - 1, at.y())) == name; ++i)
        left -= 1;
    for (int i = 0; i < p.Height && top >= 1 && layout->imageAt(QPointF(at.x(), top - 1)) == name; ++i)
        top -= 1;
    const QPoint local(int(at.x() - left), int(at.y() - top));
    for (const chip::winhelp::Hotspot& spot : p.Hotspots)
        if (QRect(spot.X, spot.Y, spot.Width, spot.Height).contains(local)) return HotspotLink(*file_, spot);
    return std::nullopt;
}

// Escape on the popup closes it. The rest applies only to the viewports of the three browsers: the
// hand cursor over a hotspot that acts, following a hotspot on left release, the tip for a macro
// that does not run, and refitting the region when its viewport resizes.
bool HelpViewer::eventFilter(QObject* watched, QEvent* event) {
    if (popup_ && (watched == popup_ || watched == popupText_) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        popup_->hide(); // Escape closes a popup as a click beside it does
        return true;
    }
    QTextBrowser* view = nullptr;
    // popupText_ is null until the first popup is built.
    for (QTextBrowser* v : {text_, nonScroll_, popupText_})
        if (v && watched == v->viewport()) view = v;
    if (!view) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const auto link = HotspotAt(view, e->position().toPoint());
        // Over a macro that may not run, the cursor stays plain. Over an ordinary anchor it is
        // left as the browser set it.
        if (link && (link->Type != HelpLink::Macro || MacroRuns(link->Text)))
            view->viewport()->setCursor(Qt::PointingHandCursor);
        else if (view->anchorAt(e->position().toPoint()).isEmpty())
            view->viewport()->unsetCursor();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            if (const auto link = HotspotAt(view, e->position().toPoint())) {
                FollowLink(*link, e->globalPosition().toPoint());
                // Consuming the release keeps the browser from also handling the click.
                return true;
            }
        }
    } else if (event->type() == QEvent::ToolTip) {
        const auto* e = static_cast<QHelpEvent*>(event);
        const auto link = HotspotAt(view, e->pos());
        if (link && link->Type == HelpLink::Macro && !MacroRuns(link->Text)) {
            QToolTip::showText(e->globalPos(), QString::fromLatin1(MacroNotRunTip), view);
            return true;
        }
    } else if (event->type() == QEvent::Resize && view == nonScroll_) {
        FitNonScroll();
    }
    return QWidget::eventFilter(watched, event);
}

// A jump hides any open popup and then shows the topic. A jump into another file first switches
// file_ to that file, then resolves the hash there; a hash of 0 or one the file lacks leads to its
// contents topic.
void HelpViewer::FollowLink(const HelpLink& link, const QPoint& at) {
    if (!file_) return;
    switch (link.Type) {
    case HelpLink::Jump:
        if (popup_) popup_->hide();
        ShowOffset(link.Offset);
        break;
    case HelpLink::Popup:
        ShowPopup(file_->TopicAt(link.Offset), at);
        break;
    case HelpLink::External: {
        if (!OpenBeside(link.File)) break;
        const auto offset = link.Offset ? file_->ContextOffsetByHash(int32_t(link.Offset)) : std::nullopt;
        const int topic = offset ? file_->TopicAt(*offset) : file_->ContentsTopic();
        if (link.IntoPopup)
            ShowPopup(topic, at);
        else
            ShowTopic(topic);
        break;
    }
    case HelpLink::Macro:
        RunMacro(link.Text, at);
        break;
    }
}

// Returns true when file_ is the file name refers to. An empty name, or the same base name in any
// case, keeps the current file. Other names are looked for only in path_'s folder, and a failure
// to find or open one is reported. SetFile pushes the current topic, so Back returns here.
bool HelpViewer::OpenBeside(const QString& name) {
    const QString bare = QFileInfo(name).fileName();
    const QString same = QFileInfo(path_).fileName();
    if (name.isEmpty() || bare.compare(same, Qt::CaseInsensitive) == 0) return true;
    // Only a file of this file's folder, named without a folder of its own.
    QString found;
    // bare == name rules out a folder part that fileName() splits off. The backslash test rules
    // out a Windows-style folder part as well.
    if (bare == name && !name.contains(QLatin1Char('\\'))) {
        const QString folder = QFileInfo(path_).absolutePath() + QLatin1Char('/');
        // Shown with the system's separators, as the engine shows the file it opens.
        found = QDir::toNativeSeparators(platform::FromCoreName(
            chip::FindFileInFolder(platform::ToCoreName(folder), platform::ToCoreName(name))));
    }
    std::string error;
    std::shared_ptr<const chip::winhelp::WinHelpFile> other;
    if (!found.isEmpty()) other = chip::winhelp::WinHelpFile::Open(platform::ToCoreName(found), error);
    if (!other) {
        MessageDlg(QStringLiteral("This link leads into another help file, %1; jumps into other help files "
                                  "cannot be followed here unless they lie in the folder of this one.")
                       .arg(name),
                   MsgType::Information, Buttons::Ok, this);
        return false;
    }
    SetFile(std::move(other), QDir::toNativeSeparators(found));
    return true;
}

// AllowedNavigation gives the steps of a macro that may run, and they are carried out in order.
// Back, Contents and the keyword links act on the current file and go on to the next step. Every
// other action first opens its file beside this one; a failure drops the steps left. A topic that
// cannot be resolved stays -1, which ShowTopic and ShowPopup ignore.
void HelpViewer::RunMacro(const std::string& macro, const QPoint& at) {
    using chip::winhelp::Navigation;
    const auto steps = chip::winhelp::AllowedNavigation(macro);
    if (!steps) return; // not one that may run: it does nothing
    for (const Navigation& n : *steps) {
        if (!file_) return;
        switch (n.Action) {
        case Navigation::Back:
            Back();
            continue;
        case Navigation::Contents:
            ShowTopic(file_->ContentsTopic());
            continue;
        case Navigation::KeywordLink:
        case Navigation::AKeywordLink: {
            // The flag passed to KeywordTopics is set only for AKeywordLink.
            const std::vector<int> topics =
                file_->KeywordTopics(n.Keywords, n.Action == Navigation::AKeywordLink);
            if (topics.empty())
                MessageDlg(QStringLiteral("No topics found in the help file %1.").arg(path_),
                           MsgType::Information, Buttons::Ok, this);
            else if (topics.size() == 1)
                ShowTopic(topics.front());
            else
                ShowChoice(topics, QStringLiteral("Topics Found"));
            continue;
        }
        // The remaining actions, the jumps and popups, leave the switch and are handled below it.
        default:
            break;
        }
        if (!OpenBeside(QString::fromStdString(n.File))) return;
        int topic = -1;
        if (n.Action == Navigation::JumpContext || n.Action == Navigation::PopupContext) {
            const auto offset = file_->ContextOffset(n.Context);
            topic = offset ? file_->TopicAt(*offset) : -1;
        } else if (n.Action == Navigation::JumpNumber || n.Action == Navigation::PopupNumber) {
            topic = file_->TopicForNumber(n.Number);
        } else if (n.Action == Navigation::JumpKeyword) {
            const std::vector<int> topics = file_->KeywordTopics(n.Keywords, false);
            topic = topics.empty() ? -1 : topics.front();
        }
        if (n.Action == Navigation::PopupContext || n.Action == Navigation::PopupNumber)
            ShowPopup(topic, at);
        else
            ShowTopic(topic);
    }
}

// The popup frame is built on first use. As a Qt::Popup it closes on a click outside it, and
// Escape is handled in eventFilter. Each call rebuilds its document from the whole topic, without
// a title, and sizes and places the frame near at.
void HelpViewer::ShowPopup(int topic, const QPoint& at) {
    if (!file_ || topic < 0 || size_t(topic) >= file_->Topics().size()) return;
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("HelpPopup"));
        popup_->setFrameShape(QFrame::Box);
        popupText_ = NewTopicBrowser(popup_);
        popupText_->setFrameShape(QFrame::NoFrame);
        popup_->installEventFilter(this);
        popupText_->installEventFilter(this);
        popupText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(popupText_);
    }
    TopicDocument doc(*file_, Dpi());
    doc.Build(*popupText_->document(), file_->Text(size_t(topic)), TopicDocument::Whole, false);
    popupPictures_ = doc.Pictures();
    // As wide as its longest line up to PopupMaxWidth, as tall as its text up to half the screen; measured
    // on a copy, since the view lays its own document out at the view's width.
    const QRect area = (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    std::unique_ptr<QTextDocument> probe(popupText_->document()->clone());
    // Both frames on each side, plus 2 for the layout's 1-pixel contents margin on each side.
    const int margins = 2 * popup_->frameWidth() + 2 * popupText_->frameWidth() + 2;
    // Wrapping first at the widest allowed width makes idealWidth the width of the longest wrapped
    // line.
    probe->setTextWidth(std::min(PopupMaxWidth, area.width()) - margins);
    // The width then shrinks to that line plus the document margins on both sides, but never below
    // PopupMinWidth. Example: an ideal width of 120 with a margin of 4 gives 128, so 160 is used.
    probe->setTextWidth(
        std::max<qreal>(PopupMinWidth, std::ceil(probe->idealWidth()) + 2 * probe->documentMargin()));
    const int width = int(std::ceil(probe->textWidth())) + margins;
    // Text taller than half the screen is cut to that height, and the view's vertical scroll bar
    // takes the rest.
    const int height = std::min(int(std::ceil(probe->size().height())) + margins, area.height() / 2);
    // The popup opens half a line below the click.
    QRect placed(at + QPoint(0, fontMetrics().height() / 2), QSize(width, height));
    if (placed.right() > area.right()) placed.moveRight(area.right());
    // When it would run off the bottom, it is moved to end a line above the click instead.
    if (placed.bottom() > area.bottom()) placed.moveBottom(at.y() - fontMetrics().height());
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    popup_->setGeometry(placed);
    popup_->show();
}

// Returns the popup's browser only while the popup is shown, else null.
QTextBrowser* HelpViewer::PopupView() const {
    return popup_ && popup_->isVisible() ? popupText_ : nullptr;
}

// Each item stores its keyword's index, which ChooseKeyword reads back. The list counts as filled
// even without a file, so it is not refilled on every show.
void HelpViewer::FillKeywords() {
    keywords_->clear();
    keywordsFilled_ = true;
    if (!file_) return;
    const auto& list = file_->Keywords();
    for (size_t i = 0; i < list.size(); ++i) {
        auto* item = new QListWidgetItem(FromWin1252(list[i].Text), keywords_);
        item->setData(Qt::UserRole, qulonglong(i));
    }
}

// Hides the rows that do not contain the text, ignoring case. Empty text shows every row and
// selects row 0. Example: with "Reprint" then "Print" and the text "print", both stay listed and
// "Print" is selected. When nothing matches, the current row becomes -1.
void HelpViewer::FilterKeywords(const QString& text) {
    // Keywords holding the text stay listed; the first that begins with it is selected.
    int first = -1, firstPrefix = -1;
    for (int i = 0; i < keywords_->count(); ++i) {
        QListWidgetItem* item = keywords_->item(i);
        const bool match = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && first < 0) first = i;
        if (match && firstPrefix < 0 && item->text().startsWith(text, Qt::CaseInsensitive)) firstPrefix = i;
    }
    const int select = firstPrefix >= 0 ? firstPrefix : first;
    keywords_->setCurrentRow(select);
    if (select >= 0) keywords_->scrollToItem(keywords_->item(select));
}

// Setting different text starts the search through textChanged. The same text starts one only when
// no finder exists, as after DropFind, so a search already run or running is kept.
void HelpViewer::ShowFind(const QString& text) {
    pages_->setCurrentIndex(FindPage);
    if (findEdit_->text() != text)
        findEdit_->setText(text); // starts the search
    else if (!finder_ && !text.isEmpty())
        StartFind(text);
    findEdit_->setFocus();
    UpdateButtons();
}

bool HelpViewer::FindShown() const {
    return pages_->currentIndex() == FindPage;
}

// The timer runs only while a search is unfinished, so this is also true before any search.
bool HelpViewer::FindDone() const {
    return !findTimer_.isActive();
}

// Clears every trace of a search. The timer stops before finder_ goes, so no step runs on a freed
// finder.
void HelpViewer::DropFind() {
    findTimer_.stop();
    finder_.reset();
    found_.clear();
    findList_->clear();
    findStatus_->clear();
    findEdit_->blockSignals(true);
    findEdit_->clear();
    findEdit_->blockSignals(false);
}

// One TopicSearch is reused for every search in the same file; DropFind discards it when the file
// changes. The first step runs at once, so small files finish without waiting for the timer.
void HelpViewer::StartFind(const QString& text) {
    findTimer_.stop();
    found_.clear();
    findList_->clear();
    if (!file_) return;
    if (!finder_) finder_ = std::make_unique<chip::winhelp::TopicSearch>(*file_);
    // A character without a Windows-1252 byte becomes NUL, which no topic text holds: its word finds nothing.
    finder_->Start(chip::Utf8ToWin1252(text.toStdString(), '\0'));
    FindStep();
}

// Runs batches of 64 topics until FindStepMs has passed, so at least one batch runs while topics
// remain. Each step lists only the topics new since the last step, so row i of findList_ stays
// found_[i] for ChooseFound. While topics remain, the status shows progress and the timer is
// restarted.
void HelpViewer::FindStep() {
    if (!finder_) return;
    // Topics in small batches until the step's time is up; what was found so far is listed each step.
    QElapsedTimer step;
    step.start();
    const size_t before = found_.size();
    while (!finder_->Done() && step.elapsed() < FindStepMs)
        finder_->Continue(64, found_);
    for (size_t i = before; i < found_.size(); ++i)
        findList_->addItem(FromWin1252(file_->Topics()[size_t(found_[i])].Title));
    // The first row is selected only in the step that brings the first results, so a selection
    // made while searching is not moved.
    if (before == 0 && !found_.empty()) findList_->setCurrentRow(0);
    const QString topics =
        found_.size() == 1 ? QStringLiteral("1 topic") : QStringLiteral("%1 topics").arg(found_.size());
    if (finder_->Done()) {
        findTimer_.stop();
        // A blank search shows no count.
        findStatus_->setText(findEdit_->text().trimmed().isEmpty() ? QString()
                                                                   : topics + QStringLiteral(" found"));
    } else {
        // Example: 3 found after 500 of 2000 topics reads "3 topics found so far, 500 of 2000
        // topics searched...".
        findStatus_->setText(QStringLiteral("%1 found so far, %2 of %3 topics searched...")
                                 .arg(topics)
                                 .arg(finder_->Searched())
                                 .arg(finder_->TopicCount()));
        findTimer_.start();
    }
}

void HelpViewer::ChooseFound(int row) {
    if (row >= 0 && size_t(row) < found_.size()) ShowTopic(found_[size_t(row)]);
}

// Enabled exactly when Back has something to do: a visit to pop, or a topic page to return to from
// another page.
void HelpViewer::UpdateButtons() {
    back_->setEnabled(!history_.empty() || (pages_->currentIndex() != TopicPage && current_ >= 0));
}

} // namespace platform
