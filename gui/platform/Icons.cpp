// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/platform/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>

namespace platform {

namespace {
QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QPixmap SmallIconPixmap(SmallIcon which, const QPalette& palette) {
    QPixmap pixmap = Blank(10);
    QPainter p(&pixmap);
    switch (which) {
    case IconRowMark:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 0, 0), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 2.5), QPointF(7.5, 7.5));
        p.drawLine(QPointF(7.5, 2.5), QPointF(2.5, 7.5));
        break;
    case IconSortUp:
    case IconSortDown: {
        // A solid triangle in the header's text colour, so that it stands out on a light header as on a
        // dark one; its right side is bevelled in a tone halfway to the header's face, which gives it the
        // raised look of the classic sort marks.
        const QColor face = palette.color(QPalette::Button);
        const QColor ink = palette.color(QPalette::ButtonText);
        const QColor bevel =
            QColor::fromRgbF((ink.redF() + face.redF()) / 2, (ink.greenF() + face.greenF()) / 2,
                             (ink.blueF() + face.blueF()) / 2);
        const bool up = which == IconSortUp;
        const double apexY = up ? 1.0 : 9.0, baseY = up ? 9.0 : 1.0;
        const QPointF apex(5, apexY), left(0.5, baseY), right(9.5, baseY);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({apex, left, right}));
        p.setPen(QPen(bevel, 1.0));
        p.drawLine(QLineF(apex + QPointF(0.5, up ? 1.0 : -1.0), right + QPointF(-0.5, 0)));
        break;
    }
    }
    return pixmap;
}

QIcon HelpGlyph() {
    QPixmap pixmap = Blank(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pixmap);
}

QIcon PrinterGlyph() {
    QPixmap pixmap = Blank(16);
    QPainter p(&pixmap);
    // The sheet coming out at the top.
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(4, 0, 7, 7);
    p.setPen(QColor(90, 90, 90));
    p.drawLine(5, 2, 9, 2);
    p.drawLine(5, 4, 9, 4);
    // The body and its paper slot.
    p.setPen(Qt::black);
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 7, 13, 6);
    p.setBrush(QColor(64, 64, 64));
    p.drawRect(3, 11, 9, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(11, 8, 2, 1);
    return QIcon(pixmap);
}

QIcon TextPageGlyph() {
    QPixmap pixmap = Blank(16);
    QPainter p(&pixmap);
    QPainterPath page;
    page.moveTo(2.5, 0.5);
    page.lineTo(10.5, 0.5);
    page.lineTo(13.5, 3.5);
    page.lineTo(13.5, 15.5);
    page.lineTo(2.5, 15.5);
    page.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(10.5, 0.5), QPointF(10.5, 3.5));
    p.drawLine(QPointF(10.5, 3.5), QPointF(13.5, 3.5));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(30, 90, 220)); // coloured lines, so that the disabled glyph looks different
    for (int y = 5; y <= 13; y += 2)
        p.drawLine(4, y, y == 13 ? 8 : 11, y);
    return QIcon(pixmap);
}

} // namespace platform
