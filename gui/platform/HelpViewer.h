// The help window: one topic at a time with its title and formatted text, jumps within the file, back
// navigation, and the keyword index (a search box over the keywords; a keyword with several topics
// offers them in a chooser). Non-modal; the engine reuses one window for all requests.
#pragma once

#include "core/winhelp/WinHelpFile.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace platform {

class HelpViewer : public QWidget {
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // The file whose topics it shows; a new file clears the history.
    void SetFile(std::shared_ptr<const chip::winhelp::WinHelpFile> file, const QString& path);
    const QString& Path() const { return path_; }

    // Shows topic (an index into the file's topics), remembering the one shown before for Back.
    void ShowTopic(int topic);
    // Follows a jump: the topic that holds the topic offset.
    void ShowOffset(uint32_t offset);
    int CurrentTopic() const { return current_; }
    bool CanGoBack() const { return !history_.empty(); }
    void Back();

    // Sizes the window for the topic shown (its widest line or table without scrolling sideways, and room
    // for lines of about TopicColumns characters) and centres it on owner, within owner's screen.
    void PlaceOver(const QWidget* owner);
    static constexpr int TopicColumns = 80;
    static constexpr int TopicLines = 30;

    // The keyword index with text in its search box.
    void ShowKeywords(const QString& text = QString());
    bool KeywordsShown() const;
    bool ChooserShown() const;
    // Shows the topic of the keyword in row of the keyword list, or the chooser when it has several.
    void ChooseKeyword(int row);
    // Shows the topic in row of the chooser.
    void ChooseTopic(int row);

    QTextBrowser* TopicView() const { return text_; }
    QLineEdit* KeywordEdit() const { return search_; }
    QListWidget* KeywordList() const { return keywords_; }
    QListWidget* ChooserList() const { return chooser_; }

private:
    void Render();
    void FillKeywords();
    void FilterKeywords(const QString& text);
    void UpdateButtons();

    std::shared_ptr<const chip::winhelp::WinHelpFile> file_;
    QString path_;
    int current_ = -1;
    std::vector<int> history_;
    std::vector<int> chooserTopics_;

    QToolButton* back_ = nullptr;
    QToolButton* index_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QTextBrowser* text_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* keywords_ = nullptr;
    QLabel* chooserLabel_ = nullptr;
    QListWidget* chooser_ = nullptr;
};

} // namespace platform
