#include "gui/platform/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {
const QColor Shadow(128, 128, 128);
const QColor Light(255, 255, 255);

QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QPixmap SmallIconPixmap(SmallIcon which) {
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
        // Apex at the top: the left side in shadow, the right side and the base lit.
        p.setPen(Shadow);
        p.drawLine(4, 1, 0, 8);
        p.setPen(Light);
        p.drawLine(5, 1, 9, 8);
        p.drawLine(0, 9, 9, 9);
        break;
    case IconSortDown:
        // Apex at the bottom: the top and left side in shadow, the right side lit.
        p.setPen(Shadow);
        p.drawLine(0, 1, 9, 1);
        p.drawLine(0, 2, 4, 9);
        p.setPen(Light);
        p.drawLine(9, 2, 5, 9);
        break;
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
