// SPDX-License-Identifier: GPL-3.0-or-later
// A help topic as a QTextDocument: paragraphs with their fonts (mapped to fonts that exist here),
// alignment, indents, spacing, tab stops and borders; tables with their column widths; pictures inline or
// floating at the left or right margin; jumps, popups and jumps into other files as links. Lengths of the
// help format (half points) become pixels at the screen's resolution.
#pragma once

#include "core/winhelp/WinHelpFile.h"

#include <QFont>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QTextDocument;

namespace platform {

// A picture placed in a topic document: its resource is named Name(index) and it is Width x Height pixels.
struct PlacedPicture {
    int Width = 0, Height = 0;
    std::vector<chip::winhelp::Hotspot> Hotspots{};
    bool Button = false; // an embedded button or window drawn as a button
    std::string Label{}; // a button's label
    static QString Name(size_t index) { return QStringLiteral("picture:%1").arg(index); }
};

// What a link of a topic document leads to.
struct HelpLink {
    enum Kind { Jump, Popup, External, Macro } Type = Jump;
    uint32_t Offset = 0;    // Jump, Popup: the topic offset; External: the context hash there (0: contents)
    QString File{};         // External: the other help file
    std::string Text{};     // Macro: the macro
    bool IntoPopup = false; // External: into a popup
};

// The tooltip of a button, hotspot or link whose macro is not one that may run.
inline const char* const MacroNotRunTip = "This command of the help file is not run here.";
// Whether the help macro may run (see chip::winhelp::AllowedNavigation).
bool MacroRuns(const std::string& macro);

// Links are URLs: topic:<offset> for a jump, popup:<offset> for a popup, external:<file>#<hash> (or
// externalpopup:) for a jump into another file, macro:<macro> for a macro hotspot. Returns nullopt for a
// URL of none of these.
std::optional<HelpLink> ParseHelpLink(const QUrl& url);
// The link a picture's hotspot stands for in file; nullopt for a target the file does not have.
std::optional<HelpLink> HotspotLink(const chip::winhelp::WinHelpFile& file,
                                    const chip::winhelp::Hotspot& spot);

// The face of a help font mapped to one that exists here: the face itself, else a metric-compatible or
// like family of the fonts installed, else a generic family of the descriptor's kind.
QFont MappedFont(const chip::winhelp::FontSpec& font, const QFont& base);

class TopicDocument {
public:
    // Pixels per inch of the screen the topic is shown on (half points: dpi / 144 pixels each).
    explicit TopicDocument(const chip::winhelp::WinHelpFile& file, double dpi = 96);

    // Which paragraphs of a topic a document holds.
    enum Region { NonScrolling, Scrolling, Whole };
    // Fills doc with the paragraphs of text in region; with title set, the title first as a heading
    // unless the topic's first paragraph already says it.
    void Build(QTextDocument& doc, const chip::winhelp::TopicText& text, Region region, bool title);
    // The pictures of the last Build, by resource index.
    const std::vector<PlacedPicture>& Pictures() const { return pictures_; }

    int Pixels(int halfPoints) const;

private:
    const chip::winhelp::WinHelpFile& file_;
    double dpi_;
    std::vector<PlacedPicture> pictures_;
};

} // namespace platform
