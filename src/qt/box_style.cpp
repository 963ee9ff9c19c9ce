#include "qt/box_style.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

int BoxWidthForCaption(const QMessageBox& box)
{
    QFont title = box.font();
    title.setBold(true);
    const QFontMetrics metrics(title);
    const int buttons = 4 * 2 * metrics.height(); // the icon and three buttons, each about two lines high
    return metrics.horizontalAdvance(box.windowTitle()) * 5 / 4 + buttons;
}

void FitBoxToCaption(QMessageBox& box)
{
    // The box sets its own fixed size from its layout's least width when it
    // is shown: a spacer across the layout raises that least width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QMargins margins = grid->contentsMargins();
    const int width = BoxWidthForCaption(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
