// The dialog as built by the Qt host: every control of template 102 with its
// ID, kind, caption, items, geometry in converted dialog units and tab order.
#include "gui_fixture.h"

#include "app/dialog_template.h"
#include "app/resource.h"
#include "qt/icons.h"
#include "qt/receive_text_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace
{

// The view's length is passed along, so a caption needs no terminating zero.
QString Utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Base units of the dialog font: the average width of A-Z a-z, rounded, and
// the font's height; a dialog unit is a quarter / an eighth of them.
struct Units {
    int cx, cy;
    explicit Units(const QFont& font)
    {
        const QFontMetrics m(font);
        // The string holds 52 letters, so its whole advance divided by 52 is the average;
        // measuring letter by letter would round 52 times.
        cx = qRound(m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0);
        cy = m.height();
    }
    // With cx = 7, a width of 43 units is 75.25 and becomes 75 pixels; with cy = 15, a height of
    // 17 units is 31.875 and becomes 32.
    int X(int dlu) const { return qRound(dlu * cx / 4.0); }
    int Y(int dlu) const { return qRound(dlu * cy / 8.0); }
    // Position and size are rounded separately, so the right edge can differ from a converted
    // right edge: with cx = 7, x = 47 and w = 43 give 82 + 75 = 157, while X(90) is 158.
    QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }
};

// Each cast yields null for a widget of another class, which turns into false. Kinds that share a
// widget class are told apart by a property as well, or share a case where nothing separates them.
bool HasKind(QWidget* w, ControlKind kind)
{
    switch (kind) {
    case ControlKind::DropDownList: {
        auto* c = qobject_cast<QComboBox*>(w);
        return c && !c->isEditable();
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        return qobject_cast<QPushButton*>(w);
    case ControlKind::CheckBox:
        return qobject_cast<QCheckBox*>(w);
    case ControlKind::Edit:
        return qobject_cast<QLineEdit*>(w);
    case ControlKind::MultiLineEdit: {
        auto* e = qobject_cast<QPlainTextEdit*>(w);
        return e && e->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    }
    // The receive view must stay editable; a read-only one counts as the wrong kind.
    case ControlKind::RichEdit: {
        auto* e = qobject_cast<ReceiveTextView*>(w);
        return e && !e->isReadOnly();
    }
    case ControlKind::Label:
    case ControlKind::Icon:
        return qobject_cast<QLabel*>(w);
    case ControlKind::GroupBox:
        return qobject_cast<QGroupBox*>(w);
    }
    // Reached only by a value outside the cases above, which then fails the caller's expectation.
    return false;
}

// QAbstractButton covers push buttons and check boxes alike. A widget of any other class than
// these three gives a null string, which compares equal to an empty caption, so the template must
// have no caption for it.
QString CaptionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// The parent of the controls: the window is a scroll area around it.
QWidget* ClientArea(QtHost& h)
{
    // The cast is unchecked: it relies on the host's window being a QScrollArea.
    return static_cast<QScrollArea*>(h.Window())->widget();
}

using LayoutTest = GuiTest;

TEST_F(LayoutTest, EveryControlOfTheTemplateExistsWithItsKindCaptionAndItems)
{
    Run([](QtHost& h) {
        for (const ControlTemplate& c : ConfigDialogTemplate().controls) {
            // Controls with ID 0 cannot be told apart by a lookup by ID, so they are left out.
            if (c.id == 0) continue;
            SCOPED_TRACE(c.id);
            QWidget* w = h.Control(c.id);
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(HasKind(w, c.kind));
            EXPECT_EQ(w->parentWidget(), ClientArea(h));
            EXPECT_EQ(CaptionOf(w), Utf8(c.caption));
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                // The count has to match before the loop, which indexes the template's items by
                // the combo's count. A failed ASSERT leaves the lambda, so the remaining controls
                // go unchecked.
                ASSERT_EQ(combo->count(), int(c.items.size()));
                for (int i = 0; i < combo->count(); ++i)
                    EXPECT_EQ(combo->itemText(i), Utf8(c.items[size_t(i)]));
                EXPECT_EQ(combo->currentIndex(), -1); // no selection until the dialog sets one
            }
            // isHidden, unlike isVisible, does not depend on whether the window around the control
            // is showing.
            EXPECT_EQ(w->isHidden(), !c.visible);
        }
        EXPECT_TRUE(h.Control(IDOK)->isHidden());
        EXPECT_TRUE(h.Control(IDCANCEL)->isHidden());
    });
}

TEST_F(LayoutTest, ControlsSitAtTheirDialogUnitsConvertedWithTheDialogFont)
{
    Run([](QtHost& h) {
        QWidget* window = h.Window();
        EXPECT_EQ(window->windowTitle(), "ORVELIX-K360");
        EXPECT_EQ(window->font().pointSize(), 9);
        // Expected pixels come from the font the window really uses, so the test holds on machines
        // where 9 points measure differently.
        const Units u(window->font());
        EXPECT_EQ(window->size(), QSize(u.X(579), u.Y(458)));

        struct Case {
            int id;
            // In dialog units, not pixels; QRect merely carries the four numbers until Units
            // converts them.
            QRect dlu;
        };
        const Case cases[] = {
            {IDC_OPEN_CLOSE, {47, 47, 43, 17}}, {IDC_AUTO_CLEAR, {10, 87, 44, 15}},
            {IDC_PERIOD, {88, 246, 26, 14}},    {IDC_SEND_BOX, {175, 247, 389, 14}},
            {IDC_RX_VIEW, {124, 1, 439, 233}},  {IDC_FREQ1 + 7, {301, 421, 51, 13}},
            {IDC_RX_BYTES, {60, 180, 51, 12}},  {IDC_DEFAULTS, {14, 418, 45, 17}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            EXPECT_EQ(h.Control(c.id)->geometry(),
                      u.Rect(c.dlu.x(), c.dlu.y(), c.dlu.width(), c.dlu.height()));
        }
        // A drop-down list keeps its place and width; its template height is
        // that of the open list.
        const QRect channel = h.Control(IDC_CHANNEL)->geometry();
        // Only the corner and the width are compared; the height is left to the widget.
        EXPECT_EQ(channel.topLeft(), QPoint(u.X(232), u.Y(282)));
        EXPECT_EQ(channel.width(), u.X(41));
        // The two test buttons share one rectangle.
        EXPECT_EQ(h.Control(IDC_START_TEST)->geometry(), h.Control(IDC_STOP_TEST)->geometry());
    });
}

TEST_F(LayoutTest, TabOrderIsTheTemplateOrder)
{
    Run([](QtHost& h) {
        // Hidden tab stops are included, and the walk below does not look at visibility either, so
        // both lists cover the same controls.
        std::vector<int> expected;
        for (const ControlTemplate& c : ConfigDialogTemplate().controls)
            if (c.tabStop) expected.push_back(c.id);
        std::vector<int> chain;
        QWidget* w = h.Control(expected.front());
        for (size_t n = 0; n < expected.size(); ++n) {
            chain.push_back(w->property("k360ControlId").toInt());
            // The focus chain also holds widgets without a control ID and ones that Tab does not
            // stop at; both are stepped over. The chain is circular, so the search ends at the
            // latest when it comes round to a control that qualifies. A control out of place shows
            // up as a different ID at that position.
            do
                w = w->nextInFocusChain();
            while (w->property("k360ControlId").isNull() || w->focusPolicy() != Qt::StrongFocus);
        }
        EXPECT_EQ(chain, expected);
    });
}

TEST_F(LayoutTest, GroupBoxesAndLabelsLetClicksThroughToTheControls)
{
    Run([](QtHost& h) {
        for (const ControlTemplate& c : ConfigDialogTemplate().controls) {
            const bool control = c.id != 0 && c.kind != ControlKind::Label && c.kind != ControlKind::Icon;
            // 1045 lies under 1047 on the same rectangle.
            if (!control || !c.visible || c.id == IDC_START_TEST) continue;
            SCOPED_TRACE(c.id);
            QWidget* w = h.Control(c.id);
            // childAt passes over hidden widgets and those transparent to the mouse, so a group
            // box or label that caught clicks would be returned here in place of the control.
            QWidget* hit = ClientArea(h)->childAt(w->geometry().center());
            // The hit may be an inner part of a control, such as the viewport of an edit, so climb
            // to the direct child of the client area. If nothing was hit, the pointer stays null
            // and the comparison fails.
            while (hit && hit->parentWidget() != ClientArea(h))
                hit = hit->parentWidget();
            EXPECT_EQ(hit, w);
        }
    });
}

TEST_F(LayoutTest, TealBackgroundAndBlackTextForTheDialog)
{
    Run([](QtHost& h) {
        const QPalette p = h.Window()->palette();
        EXPECT_EQ(p.color(QPalette::Window), QColor(28, 173, 176));
        EXPECT_EQ(p.color(QPalette::WindowText), QColor(0, 0, 0));
        const QImage shot = h.Screenshot();
        // A null image has no pixels to read, so stop here.
        ASSERT_FALSE(shot.isNull());
        // A corner outside every group box shows the background.
        EXPECT_EQ(QColor(shot.pixel(2, shot.height() - 3)), QColor(28, 173, 176));
        // Chinese captions are drawn by a font that has the characters.
        const QFontMetrics m(h.Control(IDC_OPEN_CLOSE)->font());
        for (char32_t ch : {U'串', U'口', U'通', U'道'})
            EXPECT_TRUE(m.inFontUcs4(ch));
    });
}

TEST(IconTest, DotsAreNinePixelsAcrossOnATransparentGround)
{
    // This test has no fixture, and pixmaps need an application object; the call returns at once
    // if one exists.
    EnsureApplication();
    for (int id : {IDI_DOT_BLACK, IDI_DOT_RED}) {
        SCOPED_TRACE(id);
        const QImage dot = DrawIcon(id).toImage();
        ASSERT_EQ(dot.size(), QSize(16, 16));
        EXPECT_EQ(qAlpha(dot.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(dot.pixel(15, 15)), 0);
        // Counts the pixels of row 7 that are at least half opaque, so the faint edge pixels of a
        // smoothed circle do not widen the dot.
        int across = 0;
        for (int x = 0; x < 16; ++x)
            across += qAlpha(dot.pixel(x, 7)) >= 128;
        EXPECT_EQ(across, 9);
        const QColor centre(dot.pixel(7, 7));
        EXPECT_EQ(centre.red(), id == IDI_DOT_RED ? 230 : 0);
        EXPECT_EQ(centre.green(), 0);
    }
    const QImage apple = DrawIcon(IDI_APPLE).toImage();
    ASSERT_EQ(apple.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(apple.pixel(0, 31)), 0);
    const QColor body(apple.pixel(20, 20)); // light green
    EXPECT_GT(body.green(), body.red());
    EXPECT_GT(body.green(), body.blue());
}

TEST_F(LayoutTest, TheAppleIsTheWindowIcon)
{
    // Set before Run, so that the hook is in place when the dialog initialises.
    dialog.onInit = [this] { host->SetIcon(IDI_APPLE, true); };
    Run([](QtHost& h) {
        const QIcon icon = h.Window()->windowIcon();
        ASSERT_FALSE(icon.isNull());
        // Compares pixel by pixel with a fresh drawing at the same size, so no scaling comes
        // between the two.
        EXPECT_EQ(icon.pixmap(32, 32).toImage(), DrawIcon(IDI_APPLE, 32).toImage());
    });
}

} // namespace
