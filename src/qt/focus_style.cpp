/*
 * Wraps the platform style and draws a solid frame around the control with the focus. The base
 * style paints first and the frame goes on top, except for the focus rectangle, which the frame
 * replaces.
 */
#include "qt/focus_style.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace
{

constexpr int kFrameWidth = 2;

class FocusStyle : public QProxyStyle
{
  public:
    explicit FocusStyle(QColor frame) : m_frame(frame) { setObjectName(QStringLiteral("k360-focus")); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect) return Frame(option->rect, painter);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // These are marked from their own state, whether or not the base style asks for a focus
        // rectangle.
        if ((element == PE_FrameLineEdit || element == PE_PanelButtonCommand || element == PE_Frame) &&
            HasFocus(option))
            Frame(option->rect, painter);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox && HasFocus(option)) Frame(option->rect, painter);
    }

  private:
    static bool HasFocus(const QStyleOption* option) { return option->state.testFlag(State_HasFocus); }

    void Frame(const QRect& rect, QPainter* painter) const
    {
        painter->save();
        QPen pen(m_frame, kFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A pen is centred on its path: insetting by half its width, 1 pixel, keeps the 2-pixel
        // stroke inside the rectangle.
        painter->drawRect(QRectF(rect).adjusted(kFrameWidth / 2.0, kFrameWidth / 2.0, -kFrameWidth / 2.0,
                                                -kFrameWidth / 2.0));
        painter->restore();
    }

    QColor m_frame;
};

} // namespace

void InstallFocusStyle(QColor frame)
{
    // The object name marks the style as installed, so a second call changes nothing, not even the
    // colour.
    if (!qApp || qApp->style()->objectName() == QStringLiteral("k360-focus")) return;
    QApplication::setStyle(new FocusStyle(frame));
}
