/*
 * Turns a dialog template into child widgets of the window's client area. BuildDialog first makes
 * the controls and sets their converted geometry, then lets GiveTextsRoom shift and widen texts
 * among their neighbours, and finally registers the results with the client area for resizing. The
 * order matters: the room on a row is known once all its controls have a place, and Place records
 * the geometry it finds as the one to grow from.
 */
#include "qt/dialog_builder.h"
#include "qt/widget_text.h"

#include "qt/client_area.h"
#include "qt/dialog_window.h"
#include "qt/drop_down_list.h"
#include "qt/icons.h"
#include "qt/receive_text_view.h"
#include "qt/screen_fit.h"
#include "qt/send_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace
{

// Statics and group boxes are decoration: clicks go through to what lies
// beneath or beside them.
QWidget* MakeStatic(const ControlTemplate& c, QWidget* parent)
{
    QWidget* widget = nullptr;
    if (c.kind == ControlKind::GroupBox) {
        widget = new QGroupBox(FromUtf8(c.caption), parent);
    } else {
        auto* label = new QLabel(FromUtf8(c.caption), parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (c.kind == ControlKind::Icon) {
            // An icon control takes the size of a standard icon, and the
            // icon is drawn at that size.
            label->setPixmap(DrawIcon(c.iconId, 32));
        }
        widget = label;
    }
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

QComboBox* MakeDropDownList(const ControlTemplate& c, QWidget* parent,
                            const std::function<void(int)>& onDropDown)
{
    auto* combo = new DropDownList(parent);
    // The ID is copied into the lambda, which outlives this call.
    if (onDropDown) combo->onAboutToOpen = [onDropDown, id = c.id] { onDropDown(id); };
    combo->setEditable(false);
    for (std::string_view item : c.items)
        combo->addItem(FromUtf8(item));
    // Adding the first item to an empty combo box selects it; -1 returns the list to no selection.
    combo->setCurrentIndex(-1);
    return combo;
}

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, const std::function<void(int)>& onClick,
                     const std::function<void(int)>& onDropDown)
{
    const int id = c.id;
    switch (c.kind) {
    case ControlKind::PushButton:
    // Both button kinds are built alike, and neither reacts to Enter as a dialog's default button.
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(FromUtf8(c.caption), parent);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, [onClick, id] { onClick(id); });
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(FromUtf8(c.caption), parent);
        // clicked, unlike toggled, is not emitted by setChecked, so setting the box from code does
        // not call onClick.
        QObject::connect(box, &QCheckBox::clicked, box, [onClick, id] { onClick(id); });
        return box;
    }
    case ControlKind::DropDownList:
        return MakeDropDownList(c, parent, onDropDown);
    case ControlKind::Edit:
        return new QLineEdit(FromUtf8(c.caption), parent);
    case ControlKind::MultiLineEdit:
        return new SendBox(parent);
    case ControlKind::RichEdit:
        return new ReceiveTextView(parent);
    case ControlKind::Label:
    case ControlKind::Icon:
    case ControlKind::GroupBox:
        return MakeStatic(c, parent);
    }
    return nullptr;
}

QRect Geometry(const ControlTemplate& c, QWidget* widget, const BaseUnits& base)
{
    QRect r = DialogUnitsToPixels(c.rect, base);
    // A label of zero template width takes its text's natural width.
    if (c.kind == ControlKind::Label && c.rect.w == 0) r.setWidth(widget->sizeHint().width());
    if (c.kind == ControlKind::Icon) r.setSize(QSize(32, 32));
    if (c.kind == ControlKind::DropDownList) {
        // The template's height includes the dropped-down list; the closed
        // box is as high as its font needs.
        auto* combo = static_cast<QComboBox*>(widget);
        const int field = combo->sizeHint().height();
        const int itemHeight = std::max(1, combo->fontMetrics().height() + 2);
        // The height left under the closed box decides how many items show: 200 pixels with a 24
        // pixel field and 18 pixel items give 176 / 18 = 9. At least one shows even if the
        // template height is too small.
        combo->setMaxVisibleItems(std::max(1, (r.height() - field) / itemHeight));
        r.setHeight(field);
    }
    return r;
}

bool IsStatic(ControlKind kind)
{
    return kind == ControlKind::Label || kind == ControlKind::Icon || kind == ControlKind::GroupBox;
}

using Made = std::vector<std::pair<const ControlTemplate*, QWidget*>>;

// The width at which a label or check box shows its whole text on one line.
int WidthForText(QWidget* widget)
{
    auto* box = qobject_cast<QCheckBox*>(widget);
    if (!box) return widget->sizeHint().width();
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    // What the box uses beside its text (indicator and spacing) plus the text itself: a box 80
    // wide with a 60 wide contents area and a 75 wide text needs 80 - 60 + 75 = 95. The box must
    // already have its geometry, as the style measures from it.
    return box->width() - text.width() + box->fontMetrics().horizontalAdvance(box->text());
}

// A text that needs more room than its place gives has the row around it:
// it grows to the right up to the next control, then moves left up to the
// previous one; only a label that still has not the room wraps.
void GiveTextsRoom(const Made& made, int areaWidth)
{
    constexpr int kGap = 2;
    for (const auto& [c, widget] : made) {
        // Labels that carry an ID keep their place; labels without one and check boxes are
        // adjusted.
        const bool label = c->kind == ControlKind::Label && c->id == 0;
        if (!label && c->kind != ControlKind::CheckBox) continue;
        QRect r = widget->geometry();
        const int needed = WidthForText(widget);
        // Raised before the search for neighbours, because the row test below uses this height.
        r.setHeight(std::max(r.height(), widget->sizeHint().height()));
        int limitRight = areaWidth, limitLeft = 0; // the room on its row: [limitLeft, limitRight)
        for (const auto& [o, other] : made) {
            if (other == widget || o->kind == ControlKind::GroupBox || !o->visible) continue;
            // Read live, so a text handled earlier in the loop counts at its new place.
            const QRect g = other->geometry();
            if (g.top() > r.bottom() || g.bottom() < r.top()) continue;
            // A control starting at or right of this one bounds the right side, one ending before
            // it bounds the left. One that starts to the left and reaches into it bounds neither.
            if (g.left() >= r.left())
                limitRight = std::min(limitRight, g.left() - kGap);
            else if (g.right() < r.left())
                limitLeft = std::max(limitLeft, g.left() + g.width() + kGap);
        }
        const int width = std::max(needed, r.width());
        // Example: left 100, width 90 and limitRight 170 overshoot by 20, so the text moves to 80
        // if limitLeft is 60. With limitLeft 95 it stops at 95 and the next line cuts the width to
        // 75.
        if (r.left() + width > limitRight) r.moveLeft(std::max(limitLeft, limitRight - width));
        r.setWidth(std::min(width, limitRight - r.left()));
        // A check box that is still too narrow stays on one line; a label wraps and grows
        // downwards as far as its text needs.
        if (label && r.width() < needed) {
            auto* text = static_cast<QLabel*>(widget);
            text->setWordWrap(true);
            r.setHeight(std::max(r.height(), text->heightForWidth(r.width())));
        }
        widget->setGeometry(r);
    }
}

} // namespace

BuiltDialog BuildDialog(const DialogTemplate& dialog, DialogWindow& window,
                        std::function<void(int controlId)> onClick,
                        std::function<void(int controlId)> onDropDown)
{
    BuiltDialog built;
    // The base units are fitted to the screen first, since the area's size and the controls'
    // rectangles are both converted with them and must agree.
    const BaseUnits base = FittingUnits(dialog, window.font(), WindowRoom(window.screen()));
    ClientArea& area = window.Client();
    area.SetTemplateSize(TemplateSize(dialog, base));
    QWidget* previousTabStop = nullptr;
    Made made;
    for (const ControlTemplate& c : dialog.controls) {
        QWidget* widget = MakeControl(c, &area, onClick, onDropDown);
        made.emplace_back(&c, widget);
        widget->setGeometry(Geometry(c, widget, base));
        // Hidden explicitly, so that showing the window later does not show it too.
        if (!c.visible) widget->setVisible(false);
        window.WatchKeys(widget);
        // Controls with ID 0 cannot be looked up. If an ID occurs twice, the map keeps the later
        // widget.
        if (c.id != 0) {
            DialogWindow::SetControlId(widget, c.id);
            built.controls[c.id] = widget;
        }
        if (c.tabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            // Linking each tab stop to the one before it chains them in template order.
            if (previousTabStop) QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else if (!IsStatic(c.kind)) {
            // Controls that are not tab stops still take focus by mouse, while statics keep the
            // NoFocus set in MakeStatic.
            widget->setFocusPolicy(Qt::ClickFocus);
        }
    }
    GiveTextsRoom(made, area.minimumWidth());
    for (const auto& [c, widget] : made)
        area.Place(widget, AnchorOf(*c, dialog));
    return built;
}
