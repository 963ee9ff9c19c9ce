/*
 * Keeps a dialog's controls arranged when its area grows past the template size. AnchorOf chooses
 * a rule from the template, Place stores it with the widget's geometry, and resizeEvent applies it
 * through AnchoredRect. The minimum size doubles as the template size from which the extra is
 * measured, so SetTemplateSize has to come before Place.
 */
#include "qt/client_area.h"

#include <QResizeEvent>

#include <algorithm>

Anchor AnchorOf(const ControlTemplate& control, const DialogTemplate& dialog)
{
    const auto view = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                                   [](const ControlTemplate& c) { return c.kind == ControlKind::RichEdit; });
    if (view == dialog.controls.end()) return Anchor::Fixed;
    // Compared by address: control must be the element in dialog.controls, not a copy of it.
    if (&control == &*view) return Anchor::Stretch;
    const bool below = control.rect.y >= view->rect.y + view->rect.h;
    // More than half the dialog: at width 300, 151 is wide and 150 is not.
    const bool wide = 2 * control.rect.w > dialog.width;
    if (below) return wide ? Anchor::BelowWide : Anchor::Below;
    return Anchor::Fixed;
}

QRect AnchoredRect(const QRect& place, Anchor anchor, QSize extra)
{
    // An area below the template size counts as having no extra, so no control shrinks.
    const int dx = std::max(0, extra.width()), dy = std::max(0, extra.height());
    switch (anchor) {
    case Anchor::Fixed:
        return place;
    case Anchor::Stretch:
        return place.adjusted(0, 0, dx, dy);
    case Anchor::Below:
        return place.translated(0, dy);
    case Anchor::BelowWide:
        return place.translated(0, dy).adjusted(0, 0, dx, 0);
    }
    return place;
}

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {}

void ClientArea::SetTemplateSize(QSize size)
{
    setMinimumSize(size);
    resize(size.expandedTo(this->size()));
}

void ClientArea::Place(QWidget* widget, Anchor anchor)
{
    m_placed.push_back({widget, widget->geometry(), anchor});
    widget->setGeometry(AnchoredRect(widget->geometry(), anchor, size() - minimumSize()));
}

void ClientArea::resizeEvent(QResizeEvent* event)
{
    const QSize extra = event->size() - minimumSize();
    // Starting from the stored place rather than the current geometry keeps repeated resizes from
    // adding up.
    for (const Placed& p : m_placed)
        p.widget->setGeometry(AnchoredRect(p.place, p.anchor, extra));
    QWidget::resizeEvent(event);
}
