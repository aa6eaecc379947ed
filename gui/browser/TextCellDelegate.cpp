// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/browser/TextCellDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTextLayout>

TextCellDelegate::TextCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

TextCellDelegate::Text& TextCellDelegate::TextOf(const QString& text, const QFont& font) const {
    if (!(font == font_) || font.resolveMask() != font_.resolveMask()) {
        texts_.clear();
        font_ = font;
    }
    auto found = texts_.find(text);
    if (found != texts_.end()) return *found;
    if (texts_.size() >= CacheLimit) texts_.clear();
    Text& t = texts_[text];
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            t.Plain = false;
    t.Whole.setTextFormat(Qt::PlainText);
    t.Whole.setText(text);
    t.Whole.prepare(QTransform(), font);
    t.Width = t.Whole.size().width();
    // The style centres the height of its layout's line, which leaves the font's leading out; QStaticText
    // counts the leading in, and centring that would set the text higher by half the leading in a font
    // that has one. The line is measured once, with the fonts that its letters take.
    if (t.Plain) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(t.Width);
        layout.endLayout();
        t.Height = int(line.height());
    }
    return t;
}

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QVariant display = index.data(Qt::DisplayRole);
    const QVariant decoration = index.data(Qt::DecorationRole);
    // The cell with the focus frame, a right-to-left list and anything but a text and an optional pixmap
    // are left to the style whole.
    const bool plainRoles = (!display.isValid() || display.typeId() == QMetaType::QString) &&
                            (!decoration.isValid() || decoration.typeId() == QMetaType::QPixmap);
    if ((option.state & QStyle::State_HasFocus) || option.direction != Qt::LeftToRight || !plainRoles) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = display.toString();
    Text* laidOut = text.isEmpty() ? nullptr : &TextOf(text, option.font);
    if (laidOut && !laidOut->Plain) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem opt(option);
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.text = text;
    QPixmap pixmap;
    if (decoration.isValid()) {
        pixmap = qvariant_cast<QPixmap>(decoration);
        if (pixmap.cacheKey() != markKey_) {
            mark_ = QIcon(pixmap);
            markKey_ = pixmap.cacheKey();
        }
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.icon = mark_;
        opt.decorationSize = pixmap.deviceIndependentSize().toSize();
    }

    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // The style's layout of an item: the decoration centred in its own room with a margin either side,
    // the text after it, inside the same margins, centred upright.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QRect textRect = opt.rect;
    if (!pixmap.isNull()) {
        const QRect room(opt.rect.left(), opt.rect.top(), opt.decorationSize.width() + 2 * margin,
                         opt.rect.height());
        const QRect iconRect =
            QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, room);
        const QIcon::Mode mode = !(opt.state & QStyle::State_Enabled)   ? QIcon::Disabled
                                 : (opt.state & QStyle::State_Selected) ? QIcon::Selected
                                                                        : QIcon::Normal;
        mark_.paint(painter, iconRect, opt.decorationAlignment, mode, QIcon::Off);
        textRect.setLeft(room.right() + 1);
    }
    textRect.adjust(margin, 0, -margin, 0);

    if (laidOut) {
        QPalette::ColorGroup group =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
        painter->setPen(opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        const QStaticText* shown = &laidOut->Whole;
        if (laidOut->Width > textRect.width()) {
            if (laidOut->ElidedFor != textRect.width()) {
                laidOut->Elided.setTextFormat(Qt::PlainText);
                laidOut->Elided.setText(
                    QFontMetrics(opt.font).elidedText(text, opt.textElideMode, textRect.width()));
                laidOut->Elided.prepare(QTransform(), opt.font);
                laidOut->ElidedFor = textRect.width();
            }
            shown = &laidOut->Elided;
        }
        // The shortened text stands where the whole one would, as the style draws it.
        const QRect line = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                               QSize(textRect.width(), laidOut->Height), textRect);
        painter->drawStaticText(line.topLeft(), *shown);
    }
    painter->restore();
}
