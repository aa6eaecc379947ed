// SPDX-License-Identifier: GPL-3.0-or-later
// The painter of the main window's list cells. Both lists show one line of plain text per cell (the
// device list with its row mark before the manufacturer) and no other item roles; this delegate draws
// exactly that as the style would, but keeps each text's laid-out glyphs (and its shortened form where
// the column is too narrow) from one paint to the next. Manufacturer names, packages, boards, adapters,
// levels and types repeat from row to row and from one search to the next, so most cells are drawn
// without laying their text out again.
#pragma once

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QStaticText>
#include <QStyledItemDelegate>

class TextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TextCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Texts whose layouts are kept; past it the cache starts again (part numbers rarely repeat).
    static constexpr int CacheLimit = 4096;

private:
    struct Text {
        QStaticText Whole;
        bool Plain = true;  // one line of printable text (else the style draws it)
        qreal Width = 0;    // the whole text's advance
        int Height = 0;     // its line's height as the style centres it (without the font's leading)
        int ElidedFor = -1; // the width Elided was made for; -1 none yet
        QStaticText Elided; // the text cut to ElidedFor with an ellipsis
    };
    // The kept layout of text in font; made and kept when new.
    Text& TextOf(const QString& text, const QFont& font) const;

    mutable QHash<QString, Text> texts_;
    mutable QFont font_;
    mutable qint64 markKey_ = 0;
    mutable QIcon mark_;
};
