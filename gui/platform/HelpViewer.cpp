/*
 * Shows the topics of a loaded help file as HTML in a text browser, next to a keyword index and a
 * topic chooser, all three stacked as pages of one widget. SetFile swaps the file and resets the
 * shown topic and the history. ShowTopic pushes the previous topic onto history_ and renders. Back
 * first returns from the index or chooser to the topic behind it, and only then pops the history.
 * Jump links carry the "topic" scheme with a topic offset, which the anchor handler maps back
 * through TopicAt. UpdateButtons runs after every change of page or history, so Back's enabled
 * state follows both.
 */
#include "gui/platform/HelpViewer.h"

#include "gui/platform/MessageBox.h"
#include "gui/platform/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {

namespace {
// These values are the stack indices given to insertWidget, so the constructor must insert the
// pages in this order.
enum Page { TopicPage = 0, KeywordPage = 1, ChooserPage = 2 };

// The anchorClicked handler acts only on URLs with this scheme and a numeric path.
const char* const LinkScheme = "topic";

// HTML of one run: escaped, tabs kept (the paragraph style preserves white space), line breaks as <br>.
QString RunHtml(const chip::winhelp::TextRun& run) {
    // Escaping comes before the newline replacement; otherwise the inserted <br> tags would be
    // escaped too.
    QString html = FromWin1252(run.Text).toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // Bold wraps first and italic outside it, so a bold italic run becomes <i><b>…</b></i>, and a
    // link wraps both.
    if (run.Bold) html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    if (run.Italic) html = QStringLiteral("<i>") + html + QStringLiteral("</i>");
    // For example, a Link of 4096 gives href "topic:4096", whose path "4096" the anchor handler
    // parses back with toUInt.
    if (run.Link)
        html = QStringLiteral("<a href=\"%1:%2\">").arg(QLatin1String(LinkScheme)).arg(*run.Link) + html +
               QStringLiteral("</a>");
    return html;
}

QString ParagraphHtml(const chip::winhelp::Paragraph& p) {
    QString html;
    for (const chip::winhelp::TextRun& r : p.Runs)
        html += RunHtml(r);
    return html;
}

QString TopicHtml(const chip::winhelp::TopicText& text) {
    const auto& paragraphs = text.Paragraphs;
    // Help compilers usually repeat the title as the topic's first paragraph; show it once.
    const QString title = FromWin1252(text.Title);
    QString html;
    // The heading is dropped only when the first paragraph is ordinary text (Column < 0) whose
    // plain text, converted the same way, equals the title. A first table cell, or any other text,
    // keeps the <h3>.
    if (paragraphs.empty() || paragraphs.front().Column >= 0 ||
        FromWin1252(chip::winhelp::TopicText{"", {paragraphs.front()}}.PlainText()) != title)
        html = QStringLiteral("<h3>") + title.toHtmlEscaped() + QStringLiteral("</h3>");
    // Both branches advance i: by one for a plain paragraph, or past a whole run of table
    // paragraphs, so the outer loop always moves on.
    for (size_t i = 0; i < paragraphs.size();) {
        if (paragraphs[i].Column < 0) {
            html += QStringLiteral("<p style=\"white-space:pre-wrap\">") + ParagraphHtml(paragraphs[i]) +
                    QStringLiteral("</p>");
            ++i;
            continue;
        }
        // A run of table paragraphs: a new row where a cell starts at or before the previous column.
        html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\"><tr>");
        // Starting at -1 means the first cell never opens a new row.
        int lastColumn = -1;
        bool cellOpen = false;
        for (; i < paragraphs.size() && paragraphs[i].Column >= 0; ++i) {
            const auto& p = paragraphs[i];
            // The first table paragraph always opens a cell; after that, only CellStart does. For
            // example, cells at columns 0, 1, 0 give <tr><td>a</td><td>b</td></tr><tr><td>c</td>.
            if (p.CellStart || !cellOpen) {
                if (cellOpen) html += QStringLiteral("</td>");
                if (p.Column <= lastColumn) html += QStringLiteral("</tr><tr>");
                html += QStringLiteral("<td style=\"white-space:pre-wrap\">");
                cellOpen = true;
                lastColumn = p.Column;
            } else {
                // A paragraph without CellStart continues the open cell after a line break.
                html += QStringLiteral("<br>");
            }
            html += ParagraphHtml(p);
        }
        if (cellOpen) html += QStringLiteral("</td>");
        html += QStringLiteral("</tr></table>");
    }
    return html;
}
} // namespace

// The Qt::Window flag makes it a top-level window even when it has a parent.
HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window, open help or not
    setObjectName(QStringLiteral("HelpViewer"));
    resize(560, 480);

    back_ = new QToolButton(this);
    back_->setText(QStringLiteral("&Back"));
    index_ = new QToolButton(this);
    index_->setText(QStringLiteral("&Keywords"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addWidget(index_);
    bar->addStretch();

    text_ = new QTextBrowser(this);
    // The browser must not try to load "topic:" URLs itself; anchorClicked handles them instead.
    text_->setOpenLinks(false);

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

    pages_ = new QStackedWidget(this);
    pages_->insertWidget(TopicPage, text_);
    pages_->insertWidget(KeywordPage, keywordPage);
    pages_->insertWidget(ChooserPage, chooserPage);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pages_);

    connect(back_, &QToolButton::clicked, this, [this] { Back(); });
    connect(index_, &QToolButton::clicked, this, [this] { ShowKeywords(search_->text()); });
    connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        bool ok = false;
        // A non-numeric path leaves ok false, so the click does nothing.
        const uint32_t offset = url.path().toUInt(&ok);
        if (url.scheme() == QLatin1String(LinkScheme) && ok) ShowOffset(offset);
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { FilterKeywords(t); });
    // Enter in the search box takes the row FilterKeywords selected.
    connect(search_, &QLineEdit::returnPressed, this, [this] { ChooseKeyword(keywords_->currentRow()); });
    connect(keywords_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChooseKeyword(keywords_->row(item)); });
    connect(display, &QPushButton::clicked, this, [this] { ChooseKeyword(keywords_->currentRow()); });
    connect(chooser_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ChooseTopic(chooser_->row(item)); });
    connect(show, &QPushButton::clicked, this, [this] { ChooseTopic(chooser_->currentRow()); });
    // At start there is no history and the topic page shows, so Back is disabled.
    UpdateButtons();
}

void HelpViewer::SetFile(std::shared_ptr<const chip::winhelp::WinHelpFile> file, const QString& path) {
    // The same pointer returns early and keeps the history and shown topic. A null file clears the
    // view and the keywords, and the title falls back to path.
    if (file == file_) return;
    file_ = std::move(file);
    path_ = path;
    current_ = -1;
    history_.clear();
    const QString title = file_ ? FromWin1252(file_->Title()) : QString();
    setWindowTitle(title.isEmpty() ? path : title);
    text_->clear();
    FillKeywords();
    UpdateButtons();
}

void HelpViewer::ShowTopic(int topic) {
    // Negative or out-of-range indices are ignored, so ShowOffset can pass TopicAt's result
    // unchecked.
    if (!file_ || topic < 0 || size_t(topic) >= file_->Topics().size()) return;
    // Showing the same topic again, or the first topic (current_ still -1), adds no history entry.
    if (current_ >= 0 && current_ != topic) history_.push_back(current_);
    current_ = topic;
    Render();
    pages_->setCurrentIndex(TopicPage);
    UpdateButtons();
}

void HelpViewer::PlaceOver(const QWidget* owner) {
    // The owner's screen is used if it has one, then the viewer's own, then a fixed 1024 x 768
    // area when no screen is known.
    const QScreen* where = owner && owner->screen() ? owner->screen() : screen();
    const QRect area = where ? where->availableGeometry() : QRect(0, 0, 1024, 768);
    // What the window adds around the text: margins, buttons, frame and the vertical scroll bar.
    if (layout()) layout()->activate();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text_);
    const int frame = 2 * text_->frameWidth();
    // The extra room is the window size minus the page area, plus the browser frame on both axes
    // and a scroll bar's width.
    const QSize chrome = size() - pages_->size() + QSize(frame + scrollBar, frame);
    // The narrowest width the topic takes: its longest word, or its tables at their least.
    std::unique_ptr<QTextDocument> topic(text_->document()->clone());
    // At text width 0 the layout wraps wherever it can, so the document's width becomes its least
    // width: the longest word, or a table at its narrowest.
    topic->setTextWidth(0);
    const QFontMetrics metrics(text_->font());
    // For example, an average character width of 7 gives 560 pixels; a topic whose least width is
    // 620 gets 620 instead.
    const int textWidth =
        std::max(metrics.averageCharWidth() * TopicColumns, int(std::ceil(topic->size().width())));
    const QSize wanted =
        (QSize(textWidth, metrics.lineSpacing() * TopicLines) + chrome).expandedTo(minimumSizeHint());
    resize(wanted.boundedTo(area.size()));
    // frameGeometry adds the window frame; expandedTo keeps the rectangle at least the widget's
    // own size.
    QRect placed(QPoint(), frameGeometry().size().expandedTo(size()));
    placed.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    // The std::max keeps clamp's upper bound at or above its lower one when the window is wider
    // than the area. For example, an area from 0 to 1919 and a width of 600 keep the left edge
    // between 0 and 1320.
    placed.moveLeft(
        std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() + 1 - placed.width())));
    placed.moveTop(
        std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() + 1 - placed.height())));
    move(placed.topLeft());
}

void HelpViewer::ShowOffset(uint32_t offset) {
    if (file_) ShowTopic(file_->TopicAt(offset));
}

void HelpViewer::Back() {
    // With a topic behind the index or chooser, Back only returns to it and leaves the history as
    // it is. On the topic page with an empty history it does nothing.
    if (pages_->currentIndex() != TopicPage && current_ >= 0) {
        pages_->setCurrentIndex(TopicPage);
    } else if (!history_.empty()) {
        current_ = history_.back();
        history_.pop_back();
        Render();
    }
    UpdateButtons();
}

void HelpViewer::ShowKeywords(const QString& text) {
    pages_->setCurrentIndex(KeywordPage);
    // setText emits textChanged, which filters, only when the text changes; the explicit call
    // covers an unchanged text.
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

void HelpViewer::ChooseKeyword(int row) {
    if (!file_ || row < 0 || row >= keywords_->count()) return;
    // The row's user data is the keyword's index in the file's list, set in FillKeywords, so rows
    // hidden by filtering do not shift it.
    const size_t index = keywords_->item(row)->data(Qt::UserRole).toULongLong();
    const chip::winhelp::Keyword& keyword = file_->Keywords()[index];
    chooserTopics_.clear();
    // Offsets without a topic are dropped and duplicates are merged, keeping first-seen order. For
    // example, offsets mapping to topics 3, 3 and 7 give the chooser 3 and 7.
    for (uint32_t offset : keyword.Offsets) {
        const int topic = file_->TopicAt(offset);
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
    // A single topic skips the chooser and is shown directly.
    if (chooserTopics_.size() == 1) {
        ShowTopic(chooserTopics_.front());
        return;
    }
    chooserLabel_->setText(QStringLiteral("Topics for \"%1\":").arg(FromWin1252(keyword.Text)));
    chooser_->clear();
    for (int topic : chooserTopics_)
        chooser_->addItem(FromWin1252(file_->Topics()[size_t(topic)].Title));
    chooser_->setCurrentRow(0);
    pages_->setCurrentIndex(ChooserPage);
    chooser_->setFocus();
    UpdateButtons();
}

void HelpViewer::ChooseTopic(int row) {
    if (row >= 0 && size_t(row) < chooserTopics_.size()) ShowTopic(chooserTopics_[size_t(row)]);
}

void HelpViewer::Render() {
    if (!file_ || current_ < 0) return;
    text_->setHtml(TopicHtml(file_->Text(size_t(current_))));
}

void HelpViewer::FillKeywords() {
    keywords_->clear();
    if (!file_) return;
    const auto& list = file_->Keywords();
    for (size_t i = 0; i < list.size(); ++i) {
        auto* item = new QListWidgetItem(FromWin1252(list[i].Text), keywords_);
        item->setData(Qt::UserRole, qulonglong(i));
    }
}

void HelpViewer::FilterKeywords(const QString& text) {
    // Keywords holding the text stay listed; the first that begins with it is selected.
    int first = -1, firstPrefix = -1;
    for (int i = 0; i < keywords_->count(); ++i) {
        QListWidgetItem* item = keywords_->item(i);
        // An empty text matches every keyword, so all are shown and the first row is selected.
        const bool match = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (match && first < 0) first = i;
        if (match && firstPrefix < 0 && item->text().startsWith(text, Qt::CaseInsensitive)) firstPrefix = i;
    }
    // For example, the text "pri" shows both "Apricot" and "Printer", but selects "Printer"
    // because it begins with the text.
    const int select = firstPrefix >= 0 ? firstPrefix : first;
    // A select of -1 clears the current row when nothing matches.
    keywords_->setCurrentRow(select);
    if (select >= 0) keywords_->scrollToItem(keywords_->item(select));
}

void HelpViewer::UpdateButtons() {
    // These conditions mirror Back's two branches, so the button is enabled exactly when Back
    // would act.
    back_->setEnabled(!history_.empty() || (pages_->currentIndex() != TopicPage && current_ >= 0));
}

} // namespace platform
