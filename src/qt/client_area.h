// The dialog's client area: the controls at their template places, and what
// an area larger than the template does to them. The receive view takes all
// the extra width and height; the controls that span the dialog's width (the
// send box, the send and radio group boxes) take the extra width; whatever
// lies below the receive view moves down with its bottom edge; the rest keeps
// its place.
#pragma once

#include "app/dialog_template.h"

#include <QRect>
#include <QWidget>

#include <vector>

enum class Anchor {
    Fixed,     // keeps its place and size
    Stretch,   // grows with the extra width and height
    Below,     // moves down with the extra height
    BelowWide, // moves down and grows with the extra width
};

Anchor AnchorOf(const ControlTemplate& control, const DialogTemplate& dialog);
// `place` (at the template size) in an area `extra` pixels larger.
QRect AnchoredRect(const QRect& place, Anchor anchor, QSize extra);

class ClientArea : public QWidget
{
  public:
    explicit ClientArea(QWidget* parent);

    // The template's size in pixels: the least size of the area.
    void SetTemplateSize(QSize size);
    // Keeps `widget`'s geometry now as its place at the template size.
    void Place(QWidget* widget, Anchor anchor);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Placed {
        QWidget* widget;
        QRect place;
        Anchor anchor;
    };
    std::vector<Placed> m_placed;
};
