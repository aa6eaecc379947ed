// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/help/HelpTopicDocument.h"

#include "gui/platform/Text.h"

#include "core/winhelp/Macros.h"
#include "core/winhelp/Picture.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <QFontDatabase>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform {

namespace {
using namespace chip::winhelp;

// Link runs take this foreground in CharFormat, over any colour their font entry gives.
const QColor LinkColour(0, 128, 0);
// Pixels divides by this: 20 half points at 96 dpi is 20 * 96 / 144 = 13.3, rounded to 13 pixels.
constexpr int HalfPointsPerInch = 144;
// So a column width of 16384 becomes 100 * 16384 / 32767, about 50.0 percent of the table.
constexpr int RelativeWidthWhole = 32767; // a relative table's column widths add up to this

// The URL schemes of the anchors CharFormat writes and ParseHelpLink reads back; both sides must
// use the same names, since an href with any other scheme parses to nothing.
const char* const JumpScheme = "topic";
const char* const PopupScheme = "popup";
const char* const ExternalScheme = "external";
const char* const ExternalPopupScheme = "externalpopup";
const char* const MacroScheme = "macro";

// Run text for the cursor, decoded from Windows-1252; a plain '\n' handed to
// QTextCursor::insertText would split the paragraph into new blocks.
QString Text(std::string_view bytes) {
    QString s = FromWin1252(bytes);
    s.replace(QLatin1Char('\n'), QChar::LineSeparator); // a line break within the paragraph
    return s;
}

// The first installed family of those like the help file's face (lower case), by what the face was made for.
QString LikeFamily(const QString& face, uint8_t family) {
    // Looked up by face.toLower(), so every key here must be written in lower case.
    static const std::map<QString, QStringList> Like = {
        {QStringLiteral("helv"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("helvetica"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("arial"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("ms sans serif"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("ms shell dlg"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("system"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("tms rmn"), {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("times new roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("times"), {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("ms serif"), {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("courier"), {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}},
        {QStringLiteral("courier new"),
         {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}},
        {QStringLiteral("terminal"), {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}},
        {QStringLiteral("fixedsys"), {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")}},
    };
    // The face's own matches come first, then the two of its family, so an unknown face still gets
    // candidates; "Courier New" tries Liberation Mono and DejaVu Sans Mono, then the sans pair
    // unless its family is Modern or Roman.
    QStringList candidates;
    if (auto it = Like.find(face.toLower()); it != Like.end()) candidates = it->second;
    if (family == FontFamily::Modern)
        candidates << QStringLiteral("Liberation Mono") << QStringLiteral("DejaVu Sans Mono");
    else if (family == FontFamily::Roman)
        candidates << QStringLiteral("Liberation Serif") << QStringLiteral("DejaVu Serif");
    else
        candidates << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    // The first installed candidate wins; with none installed the empty string tells MappedFont to
    // keep the base font's families.
    for (const QString& c : candidates)
        if (QFontDatabase::hasFamily(c)) return c;
    return QString();
}

// A font index inside the file's font table takes that entry through MappedFont; a negative or too
// large index keeps the base font and applies only the run's bold and italic flags.
QTextCharFormat CharFormat(const TextRun& run, const WinHelpFile& file, const QFont& base) {
    QTextCharFormat f;
    if (run.Font >= 0 && size_t(run.Font) < file.Fonts().size()) {
        const FontSpec& desc = file.Fonts()[size_t(run.Font)];
        f.setFont(MappedFont(desc, base), QTextCharFormat::FontPropertiesAll);
        // A colour whose three bytes are each under 0x10 sets no foreground, so the document's own
        // text colour stays.
        if (desc.Colour & 0xF0F0F0) f.setForeground(QColor::fromRgb(QRgb(desc.Colour)));
    } else {
        QFont font = base;
        font.setBold(run.Bold);
        font.setItalic(run.Italic);
        f.setFont(font, QTextCharFormat::FontPropertiesAll);
    }
    // At most one href per run: a macro wins over an external target, which wins over a link into
    // this file.
    QString href;
    if (!run.Macro.empty()) {
        // The macro is percent-encoded so its parentheses, quotes and colons survive in the URL
        // path; ParseHelpLink decodes the fully encoded path back to the same bytes.
        href = QLatin1String(MacroScheme) + QLatin1Char(':') +
               QString::fromLatin1(QByteArray::fromStdString(run.Macro).toPercentEncoding());
        // A macro the rule refuses still becomes an anchor, but its text carries the not-run
        // tooltip.
        if (!MacroRuns(run.Macro)) f.setToolTip(QString::fromLatin1(MacroNotRunTip));
    } else if (!run.External.empty())
        href = QLatin1String(run.Popup ? ExternalPopupScheme : ExternalScheme) + QLatin1Char(':') +
               QString::fromLatin1(QUrl::toPercentEncoding(FromWin1252(run.External))) +
               QStringLiteral("#%1").arg(run.ExternalContext);
    else if (run.Link)
        href =
            QStringLiteral("%1:%2").arg(QLatin1String(run.Popup ? PopupScheme : JumpScheme)).arg(*run.Link);
    // Set after the font so the link colour and underline replace whatever the run's font entry
    // gave.
    if (!href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(href);
        f.setForeground(LinkColour);
        f.setFontUnderline(true);
        // Popups are underlined with dots, jumps with a line.
        f.setUnderlineStyle(run.Popup ? QTextCharFormat::DotLine : QTextCharFormat::SingleUnderline);
    }
    return f;
}
} // namespace

// A macro runs only when AllowedNavigation yields a navigation for it; any other macro is shown
// but not run.
bool MacroRuns(const std::string& macro) {
    return AllowedNavigation(macro).has_value();
}

// Reads back the hrefs CharFormat writes; anything it cannot read gives no link.
std::optional<HelpLink> ParseHelpLink(const QUrl& url) {
    const QString scheme = url.scheme();
    // The fragment's toUInt gives 0 when it is missing or not a number, so an external link always
    // parses.
    if (scheme == QLatin1String(ExternalScheme) || scheme == QLatin1String(ExternalPopupScheme))
        return HelpLink{HelpLink::External,
                        url.fragment().toUInt(),
                        url.path(),
                        {},
                        scheme == QLatin1String(ExternalPopupScheme)};
    // The path is taken fully encoded and decoded byte by byte, so percent escapes return exactly
    // the macro bytes that were encoded.
    if (scheme == QLatin1String(MacroScheme))
        return HelpLink{
            HelpLink::Macro,
            0,
            {},
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString()};
    // The two internal schemes need a numeric path; a non-number or an unknown scheme gives no
    // link.
    bool ok = false;
    const uint32_t offset = url.path().toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == QLatin1String(JumpScheme)) return HelpLink{HelpLink::Jump, offset};
    if (scheme == QLatin1String(PopupScheme)) return HelpLink{HelpLink::Popup, offset};
    return std::nullopt;
}

// Turns a picture's or button's hotspot into the same link kinds the text anchors parse to.
std::optional<HelpLink> HotspotLink(const WinHelpFile& file, const Hotspot& spot) {
    switch (spot.Kind) {
    case HotspotKind::Jump:
    case HotspotKind::Popup: {
        // Jumps and popups name their topic by hash; a hash the file does not know gives no link.
        const auto offset = file.ContextOffsetByHash(int32_t(spot.Hash));
        if (!offset) return std::nullopt;
        return HelpLink{spot.Kind == HotspotKind::Jump ? HelpLink::Jump : HelpLink::Popup, *offset};
    }
    case HotspotKind::ExternalJump:
    case HotspotKind::ExternalPopup: {
        // "context>window@file": the file after '@'; without one the target is a window of this file.
        const std::string& t = spot.Target;
        const size_t at = t.find('@');
        if (at == std::string::npos) {
            const auto offset = file.ContextOffset(t.substr(0, t.find('>')));
            if (!offset) return std::nullopt;
            return HelpLink{spot.Kind == HotspotKind::ExternalJump ? HelpLink::Jump : HelpLink::Popup,
                            *offset};
        }
        return HelpLink{HelpLink::External,
                        uint32_t(WinHelpFile::ContextHash(t.substr(0, std::min(at, t.find('>'))))),
                        FromWin1252(std::string_view(t).substr(at + 1)),
                        {},
                        spot.Kind == HotspotKind::ExternalPopup};
    }
    // The macro text is carried as it stands; whether it may run is decided when it is clicked.
    case HotspotKind::Macro:
        return HelpLink{HelpLink::Macro, 0, {}, spot.Target};
    }
    // Reached only for a kind outside the cases above.
    return std::nullopt;
}

// The help file's face when it is installed, else a similar installed family; size and attributes
// always come from the font entry.
QFont MappedFont(const FontSpec& desc, const QFont& base) {
    QFont font = base;
    const QString face = FromWin1252(desc.Face);
    const QString family =
        !face.isEmpty() && QFontDatabase::hasFamily(face) ? face : LikeFamily(face, desc.Family);
    if (!family.isEmpty()) font.setFamilies({family});
    font.setStyleHint(desc.Family == FontFamily::Modern  ? QFont::Monospace
                      : desc.Family == FontFamily::Roman ? QFont::Serif
                                                         : QFont::SansSerif);
    // Half points halved to points, with 1 as the floor so a zero or negative size still gives a
    // valid font.
    font.setPointSizeF(std::max(1.0, desc.HalfPoints / 2.0));
    font.setBold(desc.Bold());
    font.setItalic(desc.Italic());
    // Both underline kinds map to Qt's single underline.
    font.setUnderline(desc.Attributes & (FontAttribute::Underline | FontAttribute::DoubleUnderline));
    font.setStrikeOut(desc.Attributes & FontAttribute::StrikeOut);
    // Small capitals are only ever switched on; without the attribute the base font's
    // capitalization stays.
    if (desc.Attributes & FontAttribute::SmallCaps) font.setCapitalization(QFont::SmallCaps);
    return font;
}

// A dpi of zero or below falls back to 96.
TopicDocument::TopicDocument(const WinHelpFile& file, double dpi) : file_(file), dpi_(dpi > 0 ? dpi : 96) {}

// Rounded to the nearest pixel, so each measure is rounded on its own before any sums are made.
int TopicDocument::Pixels(int halfPoints) const {
    return int(std::lround(halfPoints * dpi_ / HalfPointsPerInch));
}

namespace {
// Writes paragraphs into a document through one cursor: the first paragraph of a fresh place (the
// document's start, a table cell, the block after a table) takes the block that is already there.
class Writer {
public:
    // Holds references only: the document, file, units and picture list must outlive the writer.
    Writer(QTextDocument& doc, const WinHelpFile& file, const TopicDocument& units,
           std::vector<PlacedPicture>& pictures, double dpi)
        : doc_(doc), file_(file), units_(units), pictures_(pictures), dpi_(dpi), cursor_(&doc) {}

    // Returned by reference so Build can move the cursor into table cells and back out.
    QTextCursor& Cursor() { return cursor_; }
    void Fresh() { fresh_ = true; }

    // Converts the paragraph's half-point measures to pixels at the document's dpi.
    QTextBlockFormat BlockFormat(const ParagraphFormat& f) const {
        QTextBlockFormat b;
        b.setLeftMargin(units_.Pixels(f.LeftIndent));
        b.setRightMargin(units_.Pixels(f.RightIndent));
        b.setTextIndent(units_.Pixels(f.FirstLineIndent));
        b.setTopMargin(units_.Pixels(f.SpaceAbove));
        b.setBottomMargin(units_.Pixels(f.SpaceBelow));
        b.setAlignment(f.Align == ParagraphFormat::Right    ? Qt::AlignRight
                       : f.Align == ParagraphFormat::Centre ? Qt::AlignHCenter
                                                            : Qt::AlignLeft);
        // A positive spacing is a minimum line height, a negative one a fixed height of its
        // magnitude, and zero leaves Qt's default.
        if (f.LineSpacing > 0) b.setLineHeight(units_.Pixels(f.LineSpacing), QTextBlockFormat::MinimumHeight);
        if (f.LineSpacing < 0) b.setLineHeight(units_.Pixels(-f.LineSpacing), QTextBlockFormat::FixedHeight);
        // Tab stops count from the window's left margin; Qt's from where the first line starts.
        QList<QTextOption::Tab> tabs;
        for (const TabStop& t : f.Tabs) {
            // A stop at 1440 with left indent 720 and first-line indent 360 at 96 dpi lands at 960
            // - 480 - 240 = 240 pixels; stops before the first line's start are dropped.
            const qreal at =
                units_.Pixels(t.Position) - units_.Pixels(f.LeftIndent) - units_.Pixels(f.FirstLineIndent);
            if (at < 0) continue;
            tabs.append(QTextOption::Tab(at, t.Type == TabType::Right    ? QTextOption::RightTab
                                             : t.Type == TabType::Center ? QTextOption::CenterTab
                                                                         : QTextOption::LeftTab));
        }
        b.setTabPositions(tabs);
        return b;
    }

    // The block is formatted before any run is inserted, so every run lands inside it.
    void Paragraph(const chip::winhelp::Paragraph& p, const QTextBlockFormat& format) {
        if (fresh_) {
            cursor_.setBlockFormat(format);
            fresh_ = false;
        } else {
            // A new block with an empty character format, so the previous paragraph's last run
            // format does not carry over.
            cursor_.insertBlock(format, QTextCharFormat());
        }
        for (const TextRun& r : p.Runs) {
            // Each run's format is built on the document's default font as its base.
            const QTextCharFormat f = CharFormat(r, file_, doc_.defaultFont());
            if (r.Picture)
                Picture(*r.Picture, f);
            else if (r.Button)
                Button(*r.Button, f);
            else
                cursor_.insertText(Text(r.Text), f);
        }
    }

    // A bold title at 1.2 times the default size, above the topic's paragraphs.
    void Heading(const QString& title) {
        QTextBlockFormat b;
        b.setBottomMargin(6);
        QTextCharFormat f;
        QFont font = doc_.defaultFont();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        f.setFont(font);
        // When fresh, the block already there takes the title; setBlockFormat then formats that
        // block or the newly inserted one alike.
        if (!fresh_) cursor_.insertBlock(b);
        cursor_.setBlockFormat(b);
        cursor_.insertText(title, f);
        fresh_ = false;
    }

private:
    // A button or embedded window: a push button with its label, or with the picture file its label
    // names; a button's macro is its one hotspot, run when the rule allows it.
    void Button(const ButtonPlace& button, const QTextCharFormat& around) {
        // A picture that is missing or fails to read leaves face null, and the button shows its
        // label instead.
        QImage face;
        if (button.Picture >= 0) {
            try {
                if (const auto bytes = file_.PictureBytes({PicturePlace::Inline, button.Picture})) {
                    const PictureFile pictures(*bytes);
                    // The picture Best chooses for the document's dpi, rounded to a whole number.
                    const chip::winhelp::Picture p = pictures.Read(pictures.Best(int(std::lround(dpi_))));
                    // copy() detaches the image from p's pixel buffer, which is destroyed when
                    // this block ends.
                    face = QImage(p.Pixels.Rgba.data(), p.Pixels.Width, p.Pixels.Height, p.Pixels.Width * 4,
                                  QImage::Format_RGBA8888)
                               .copy();
                }
            } catch (const WinHelpError&) {
            }
        }
        QStyleOptionButton option;
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        QFont font = around.font();
        font.setUnderline(false);
        const QFontMetrics metrics(font);
        const QString label = FromWin1252(button.Label);
        const QSize inside =
            face.isNull() ? QSize(metrics.horizontalAdvance(label), metrics.height()) : face.size();
        // The label or picture with 8 pixels of room either side and 4 above and below.
        option.rect = QRect(QPoint(0, 0), inside + QSize(16, 8));
        // The button is painted once into an image, so the document shows it as a picture and
        // clicks reach it through its hotspot.
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setFont(font);
            QStyle* style = QApplication::style();
            style->drawControl(QStyle::CE_PushButtonBevel, &option, &painter);
            const QRect centre = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, inside, option.rect);
            if (face.isNull()) {
                painter.setPen(QApplication::palette().color(QPalette::ButtonText));
                painter.drawText(centre, Qt::AlignCenter, label);
            } else {
                painter.drawImage(centre.topLeft(), face);
            }
        }
        // Named by the current count of placed pictures, so the name matches the index the
        // push_back below gives this entry.
        const QString name = PlacedPicture::Name(pictures_.size());
        doc_.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(image.width());
        f.setHeight(image.height());
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        // A button with a macro has one hotspot covering the whole image; without one it has none.
        std::vector<Hotspot> spots;
        if (!button.Macro.empty()) {
            Hotspot spot;
            spot.Kind = HotspotKind::Macro;
            spot.Width = image.width();
            spot.Height = image.height();
            spot.Target = button.Macro;
            spot.Name = button.Label;
            spots.push_back(spot);
        }
        // A button with no macro, or one the rule refuses, carries the not-run tooltip.
        if (button.Macro.empty() || !MacroRuns(button.Macro))
            f.setToolTip(QString::fromLatin1(MacroNotRunTip));
        if (button.Align == PicturePlace::Inline)
            cursor_.insertImage(f);
        else
            cursor_.insertImage(f, button.Align == PicturePlace::Left ? QTextFrameFormat::FloatLeft
                                                                      : QTextFrameFormat::FloatRight);
        // Pushed after naming; moving this above the Name call would shift every later name off
        // its entry.
        pictures_.push_back({image.width(), image.height(), spots, true, button.Label});
    }

    // A picture that is missing or fails to read becomes grey italic placeholder text giving the
    // reason.
    void Picture(const PicturePlace& place, const QTextCharFormat& around) {
        QString why = QStringLiteral("not in the file");
        try {
            if (const auto bytes = file_.PictureBytes(place)) {
                const PictureFile pictures(*bytes);
                const chip::winhelp::Picture p = pictures.Read(pictures.Best(int(std::lround(dpi_))));
                const QImage image = QImage(p.Pixels.Rgba.data(), p.Pixels.Width, p.Pixels.Height,
                                            p.Pixels.Width * 4, QImage::Format_RGBA8888)
                                         .copy();
                const QString name = PlacedPicture::Name(pictures_.size());
                doc_.addResource(QTextDocument::ImageResource, QUrl(name), image);
                QTextImageFormat f;
                // The run's format is merged in so a picture inside a link keeps its anchor; the
                // underline is then switched off.
                f.merge(around);
                f.setName(name);
                f.setWidth(image.width());
                f.setHeight(image.height());
                f.setFontUnderline(false);
                if (place.Align == PicturePlace::Inline)
                    cursor_.insertImage(f);
                else
                    cursor_.insertImage(f, place.Align == PicturePlace::Left ? QTextFrameFormat::FloatLeft
                                                                             : QTextFrameFormat::FloatRight);
                // The picture's own hotspots are kept with its size for mapping clicks on it.
                pictures_.push_back({image.width(), image.height(), p.Hotspots});
                return;
            }
        } catch (const WinHelpError& e) {
            why = QString::fromStdString(e.what());
        }
        QTextCharFormat f = around;
        f.setForeground(Qt::gray);
        f.setFontItalic(true);
        // A numbered picture reads e.g. "[picture bm3: not in the file]"; one without a number
        // drops the " bm" part.
        const QString which = place.Number >= 0 ? QStringLiteral(" bm%1").arg(place.Number) : QString();
        cursor_.insertText(QStringLiteral("[picture%1: %2]").arg(which, why), f);
    }

    QTextDocument& doc_;
    const WinHelpFile& file_;
    const TopicDocument& units_;
    std::vector<PlacedPicture>& pictures_;
    double dpi_;
    QTextCursor cursor_;
    bool fresh_ = true;
};
} // namespace

// Starts over: the document and placed pictures are cleared, the region's paragraphs chosen, the
// title written, then tables and bordered groups are each written as one unit and other paragraphs
// one by one.
void TopicDocument::Build(QTextDocument& doc, const TopicText& text, Region region, bool title) {
    doc.clear();
    pictures_.clear();
    Writer w(doc, file_, *this, pictures_, dpi_);
    std::vector<const chip::winhelp::Paragraph*> ps;
    // Whole takes every paragraph; the other regions take those whose NonScroll flag matches.
    for (const chip::winhelp::Paragraph& p : text.Paragraphs)
        if (region == Whole || p.NonScroll == (region == NonScrolling)) ps.push_back(&p);
    // Help compilers usually repeat the title as the topic's first paragraph; show it once.
    if (title) {
        // The title is compared with the first paragraph of the whole topic, not of the region;
        // the heading is dropped only when that paragraph is outside any table and its plain text
        // equals the title.
        const chip::winhelp::Paragraph* first = text.Paragraphs.empty() ? nullptr : &text.Paragraphs.front();
        if (!first || first->Column >= 0 ||
            FromWin1252(TopicText{"", {*first}}.PlainText()) != FromWin1252(text.Title))
            w.Heading(FromWin1252(text.Title));
    }
    // i is advanced inside each branch, since tables and bordered groups consume several
    // paragraphs.
    for (size_t i = 0; i < ps.size();) {
        const chip::winhelp::Paragraph& p = *ps[i];
        // A table index past the topic's tables falls through, and the paragraph is written as an
        // ordinary one.
        if (p.Table >= 0 && size_t(p.Table) < text.Tables.size()) {
            // A table's paragraphs: a new row where a cell starts at or before the previous column.
            const TableFormat& t = text.Tables[size_t(p.Table)];
            struct Cell {
                int Row, Column;
                const chip::winhelp::Paragraph* P;
            };
            std::vector<Cell> cells;
            int row = 0, lastColumn = -1, columns = int(t.Columns.size());
            // Cell starts in columns 0, 1, 0, 1 give rows 0, 0, 1, 1; a paragraph that starts no
            // cell joins the last started column, or column 0 before any.
            for (; i < ps.size() && ps[i]->Table == p.Table; ++i) {
                const int column = std::clamp(ps[i]->Column, 0, 63);
                // The check on an empty list keeps the first cell in row 0 whatever its column.
                if (ps[i]->CellStart && column <= lastColumn && !cells.empty()) ++row;
                if (ps[i]->CellStart) lastColumn = column;
                cells.push_back({row, ps[i]->CellStart ? column : lastColumn < 0 ? 0 : lastColumn, ps[i]});
                // The grid widens to any column a cell uses beyond the table's declared ones.
                columns = std::max(columns, cells.back().Column + 1);
            }
            QTextTableFormat tf;
            tf.setBorder(0);
            tf.setCellSpacing(0);
            // Cell padding is half the second column's gap, at least 1 pixel; with one column it
            // is 6 / 2 = 3.
            const int gap = t.Columns.size() > 1 ? Pixels(t.Columns[1].Gap) : 6;
            tf.setCellPadding(std::max(1, gap / 2));
            QVector<QTextLength> widths;
            for (int c = 0; c < columns; ++c) {
                const int width = c < int(t.Columns.size()) ? t.Columns[size_t(c)].Width : 0;
                // A column with no positive width gets no constraint and takes Qt's automatic
                // width.
                widths.append(width <= 0   ? QTextLength()
                              : t.Relative ? QTextLength(QTextLength::PercentageLength,
                                                         100.0 * width / RelativeWidthWhole)
                                           : QTextLength(QTextLength::FixedLength, Pixels(width)));
            }
            tf.setColumnWidthConstraints(widths);
            // Only a fixed-width table is shifted right by its first column's gap.
            if (!t.Relative && !t.Columns.empty()) tf.setLeftMargin(std::max(0, Pixels(t.Columns[0].Gap)));
            QTextTable* table = w.Cursor().insertTable(row + 1, columns, tf);
            // The first paragraph of each cell takes the block the cell already holds; later ones
            // append after it.
            std::map<std::pair<int, int>, bool> started;
            for (const Cell& c : cells) {
                // The last cursor position, so each further paragraph of a cell goes after the
                // ones already there.
                w.Cursor() = table->cellAt(c.Row, c.Column).lastCursorPosition();
                if (!started[{c.Row, c.Column}]) w.Fresh();
                started[{c.Row, c.Column}] = true;
                w.Paragraph(*c.P, w.BlockFormat(c.P->Format));
            }
            // Moving to the end leaves the table; Fresh lets the next paragraph take the block Qt
            // puts after it.
            w.Cursor().movePosition(QTextCursor::End);
            w.Fresh();
            continue;
        }
        if (p.Format.Border) {
            // Paragraphs with the same border share one box (or line above, below or beside them), which
            // reaches from their leftmost text to the right indent.
            namespace BorderBits = chip::winhelp::BorderBits;
            const uint8_t border = p.Format.Border;
            const qreal width = (border & BorderBits::Thick) ? 2 : 1;
            // The box bit turns on all four sides; otherwise each side follows its own bit, 2
            // pixels when thick.
            auto side = [&](uint8_t bit) { return (border & (BorderBits::Box | bit)) ? width : 0; };
            QTextTableFormat tf;
            tf.setBorder(0);
            tf.setBorderCollapse(true);
            tf.setCellSpacing(0);
            tf.setCellPadding(3);
            tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            // The box starts at the leftmost text: left indent 720 with first-line indent -360
            // gives 360, so a hanging first line stays inside.
            const int left = std::min(p.Format.LeftIndent, p.Format.LeftIndent + p.Format.FirstLineIndent);
            tf.setLeftMargin(Pixels(left));
            tf.setRightMargin(Pixels(p.Format.RightIndent));
            QTextTable* box = w.Cursor().insertTable(1, 1, tf);
            QTextTableCellFormat cell;
            cell.setTopBorder(side(BorderBits::Top));
            cell.setBottomBorder(side(BorderBits::Bottom));
            cell.setLeftBorder(side(BorderBits::Left));
            cell.setRightBorder(side(BorderBits::Right));
            cell.setBorderBrush(QColor(Qt::black));
            const auto style = (border & BorderBits::Double) ? QTextFrameFormat::BorderStyle_Double
                                                             : QTextFrameFormat::BorderStyle_Solid;
            cell.setTopBorderStyle(style);
            cell.setBottomBorderStyle(style);
            cell.setLeftBorderStyle(style);
            cell.setRightBorderStyle(style);
            box->cellAt(0, 0).setFormat(cell);
            w.Cursor() = box->cellAt(0, 0).firstCursorPosition();
            w.Fresh();
            // The group runs while paragraphs stay outside tables and keep exactly the same border
            // byte.
            for (; i < ps.size() && ps[i]->Table < 0 && ps[i]->Format.Border == border; ++i) {
                chip::winhelp::ParagraphFormat inside = ps[i]->Format;
                // Indents and tab stops become relative to the box's own left margin; the right
                // indent is carried by the box's right margin instead.
                inside.LeftIndent -= left;
                inside.RightIndent = 0;
                for (chip::winhelp::TabStop& t : inside.Tabs)
                    t.Position -= left;
                w.Paragraph(*ps[i], w.BlockFormat(inside));
            }
            w.Cursor().movePosition(QTextCursor::End);
            w.Fresh();
            continue;
        }
        // An ordinary paragraph outside any table or border.
        w.Paragraph(p, w.BlockFormat(p.Format));
        ++i;
    }
}

} // namespace platform
