#include "qt/icons.h"

#include "app/resource.h"

#include <QPainter>
#include <QPainterPath>

namespace
{

// A light-green apple with a brown outline and stem and a green leaf,
// designed on a 32 x 32 grid and scaled to the size asked for.
void PaintApple(QPainter& p)
{
    const QColor brown(110, 62, 24);
    QPainterPath body;
    body.moveTo(16, 9);
    body.cubicTo(21, 5, 30, 7, 29, 17);
    body.cubicTo(28, 25, 23, 31, 19, 29);
    body.cubicTo(17, 28, 15, 28, 13, 29);
    body.cubicTo(9, 31, 4, 25, 3, 17);
    body.cubicTo(2, 7, 11, 5, 16, 9);
    body.closeSubpath();
    p.setPen(QPen(brown, 1.6));
    p.setBrush(QColor(170, 230, 120));
    p.drawPath(body);

    // Highlight, so the apple reads as round.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 250, 180));
    p.drawEllipse(QRectF(7, 12, 5, 7));

    // Stem.
    p.setPen(QPen(brown, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 9), QPointF(17.5, 3));

    // Leaf.
    QPainterPath leaf;
    leaf.moveTo(18, 6);
    leaf.cubicTo(20, 1, 26, 1, 28, 3);
    leaf.cubicTo(25, 7, 21, 8, 18, 6);
    leaf.closeSubpath();
    p.setPen(QPen(QColor(30, 110, 30), 1.0));
    p.setBrush(QColor(40, 160, 50));
    p.drawPath(leaf);
}

// A filled dot 9 pixels across, centred on a 16 x 16 transparent ground.
void PaintDot(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(3, 3, 9, 9)); // pixels 3-11: 9 across
}

int NaturalSize(int iconId)
{
    return iconId == IDI_APPLE ? 32 : 16;
}

} // namespace

QPixmap DrawIcon(int iconId, int size)
{
    if (iconId != IDI_APPLE && iconId != IDI_DOT_BLACK && iconId != IDI_DOT_RED) return {};
    const int natural = NaturalSize(iconId);
    if (size <= 0) size = natural;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(double(size) / natural, double(size) / natural);
    if (iconId == IDI_APPLE)
        PaintApple(p);
    else
        PaintDot(p, iconId == IDI_DOT_RED ? QColor(230, 0, 0) : QColor(0, 0, 0));
    p.end();
    return pixmap;
}

QIcon ApplicationIcon(int iconId)
{
    QIcon icon;
    icon.addPixmap(DrawIcon(iconId, 16));
    icon.addPixmap(DrawIcon(iconId, 32));
    icon.addPixmap(DrawIcon(iconId, 48));
    return icon;
}
