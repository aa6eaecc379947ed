// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: one topic at a time with its title and formatted text (fonts, paragraph formats,
// tables, pictures with their hotspots), its non-scrolling region kept at the top, jumps within the file,
// popups beside the link, back navigation, and the keyword index (a search box over the keywords; a keyword
// with several topics offers them in a chooser). Non-modal; the engine reuses one window for all requests.
#pragma once

#include "core/winhelp/TopicSearch.h"
#include "core/winhelp/WinHelpFile.h"
#include "gui/help/HelpTopicDocument.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QFrame;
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

    // The file whose topics it shows; the topic shown before stays in the history (Back returns to it).
    void SetFile(std::shared_ptr<const chip::winhelp::WinHelpFile> file, const QString& path);
    const QString& Path() const { return path_; }

    // Shows topic (an index into the file's topics), remembering the one shown before for Back.
    void ShowTopic(int topic);
    // Follows a jump: the topic that holds the topic offset.
    void ShowOffset(uint32_t offset);
    int CurrentTopic() const { return current_; }
    // Follows a link of a topic document (see ParseHelpLink): a jump shows its topic, a popup opens beside
    // at (global), a jump into another file opens that file when it lies in this file's folder (else says
    // which file it needs). A macro runs only when it only moves within help files (MacroRuns).
    void FollowLink(const HelpLink& link, const QPoint& at);
    // Shows topic in the popup window with its top left near at (global).
    void ShowPopup(int topic, const QPoint& at);
    // The popup's text while it is open, else null.
    QTextBrowser* PopupView() const;
    bool CanGoBack() const { return !history_.empty(); }
    void Back();

    // Whether PlaceOver has placed the window: from then on it stays where the user puts it, closed or not.
    bool Placed() const { return placed_; }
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
    // The chooser's heading ("Topics Found" after a keyword link).
    QString ChooserTitle() const;

    // Find: the topics whose title and text hold every word of the text, in any order, letters in either
    // case. The search runs in steps of about FindStepMs from the event loop, listing what it has found so
    // far, so that the first topics show at once however large the file; a new text starts it anew.
    void ShowFind(const QString& text = QString());
    bool FindShown() const;
    // Whether the search for the text in the Find box has gone through every topic.
    bool FindDone() const;
    // Shows the topic in row of the Find results.
    void ChooseFound(int row);
    QLineEdit* FindEdit() const { return findEdit_; }
    QListWidget* FindList() const { return findList_; }
    QLabel* FindStatus() const { return findStatus_; }
    static constexpr int FindStepMs = 20;

    QTextBrowser* TopicView() const { return text_; }
    // The non-scrolling region above the topic (hidden when the topic has none).
    QTextBrowser* NonScrollView() const { return nonScroll_; }
    // The pictures placed in a view's document (TopicView, NonScrollView or PopupView).
    const std::vector<PlacedPicture>& Pictures(const QTextBrowser* view) const;
    QLineEdit* KeywordEdit() const { return search_; }
    QListWidget* KeywordList() const { return keywords_; }
    QListWidget* ChooserList() const { return chooser_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RunMacro(const std::string& macro, const QPoint& at);
    // Opens the help file name from this file's folder; false (after saying so) when it is not there.
    bool OpenBeside(const QString& name);
    void ShowChoice(const std::vector<int>& topics, const QString& heading);
    void Render();
    void FitNonScroll();
    // The link of the picture hotspot at pos of view's viewport, if any.
    std::optional<HelpLink> HotspotAt(QTextBrowser* view, const QPoint& pos) const;
    QTextBrowser* NewTopicBrowser(QWidget* parent);
    double Dpi() const;
    void FillKeywords();
    void FilterKeywords(const QString& text);
    void StartFind(const QString& text);
    void FindStep();
    // Forgets the search of the file shown before.
    void DropFind();
    void UpdateButtons();

    std::shared_ptr<const chip::winhelp::WinHelpFile> file_;
    QString path_;
    int current_ = -1;
    // Topics shown before, the last one last, each with its file.
    struct Visit {
        std::shared_ptr<const chip::winhelp::WinHelpFile> File;
        QString Path;
        int Topic;
    };
    std::vector<Visit> history_;
    bool placed_ = false;
    std::vector<int> chooserTopics_;
    bool keywordsFilled_ = false;

    QToolButton* back_ = nullptr;
    QToolButton* index_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QTextBrowser* text_ = nullptr;
    QTextBrowser* nonScroll_ = nullptr;
    QPointer<QFrame> popup_;
    QTextBrowser* popupText_ = nullptr;
    std::vector<PlacedPicture> textPictures_, nonScrollPictures_, popupPictures_;
    QLineEdit* search_ = nullptr;
    QListWidget* keywords_ = nullptr;
    QLabel* chooserLabel_ = nullptr;
    QListWidget* chooser_ = nullptr;
    QToolButton* find_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QListWidget* findList_ = nullptr;
    QLabel* findStatus_ = nullptr;
    std::unique_ptr<chip::winhelp::TopicSearch> finder_; // of file_, made at the first Find
    std::vector<int> found_;
    QTimer findTimer_;
};

} // namespace platform
