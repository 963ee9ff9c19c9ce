// The dialog on screens of a desktop, a laptop and a netbook: it fits each,
// every control can be reached, none covers another, every text has its
// room; a larger window stretches the receive view and the send row.
#include "gui_fixture.h"

#include "app/config_app.h"
#include "app/dialog_template.h"
#include "app/resource.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace
{

QWidget* ClientArea(QtHost& h)
{
    return static_cast<QScrollArea*>(h.Window())->widget();
}

// The dialog's own widgets, visible, with their kind.
std::vector<std::pair<const ControlTemplate*, QWidget*>> VisibleControls(QtHost& h)
{
    std::vector<std::pair<const ControlTemplate*, QWidget*>> out;
    const QList<QWidget*> children = ClientArea(h)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    size_t i = 0;
    for (const ControlTemplate& c : ConfigDialogTemplate().controls) {
        QWidget* w = c.id != 0 ? h.Control(c.id) : children.value(qsizetype(i));
        ++i;
        if (w && w->isVisible()) out.emplace_back(&c, w);
    }
    return out;
}

void ExpectEveryTextHasItsRoom(QtHost& h)
{
    for (const auto& [c, w] : VisibleControls(h)) {
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_FALSE(label->wordWrap());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
            EXPECT_LE(label->fontMetrics().height(), label->height());
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            SCOPED_TRACE(box->text().toStdString());
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), text.width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            SCOPED_TRACE(button->text().toStdString());
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect text =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), text.width());
        }
    }
}

void ExpectNoControlCoversAnother(QtHost& h)
{
    const auto controls = VisibleControls(h);
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const auto& [a, wa] = controls[i];
            const auto& [b, wb] = controls[j];
            if (a->kind == ControlKind::GroupBox || b->kind == ControlKind::GroupBox) continue;
            // The two test buttons and the two port icons share one rectangle by design.
            if (wa->geometry() == wb->geometry()) continue;
            EXPECT_FALSE(wa->geometry().intersects(wb->geometry()))
                << a->caption << " " << a->id << " and " << b->caption << " " << b->id;
        }
    }
}

void ExpectEveryControlReachable(QtHost& h)
{
    auto* window = static_cast<QScrollArea*>(h.Window());
    const QRect viewport = window->viewport()->rect();
    for (const auto& [c, w] : VisibleControls(h)) {
        if (c->kind == ControlKind::GroupBox) continue;
        SCOPED_TRACE(c->id);
        // Scrolled as far as it goes towards the control's top left corner.
        window->horizontalScrollBar()->setValue(w->x());
        window->verticalScrollBar()->setValue(w->y());
        const QRect shown(w->mapTo(window->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport.contains(shown)) << shown.x() << "," << shown.y();
    }
    window->horizontalScrollBar()->setValue(0);
    window->verticalScrollBar()->setValue(0);
    // Tabbing to a control out of sight scrolls it into view.
    QWidget* last = h.Control(IDC_DEFAULTS);
    h.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.Window()));
    last->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(viewport.contains(QRect(last->mapTo(window->viewport(), QPoint(0, 0)), last->size())));
}

// The program's own dialog, with a data folder of its own.
class WindowFitTest : public ::testing::Test
{
  protected:
    WindowFitTest()
    {
        EnsureApplication();
        if (const char* saved = std::getenv("XDG_CONFIG_HOME")) m_savedXdg = saved;
        setenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit().constData(), 1);
    }
    ~WindowFitTest() override
    {
        if (m_savedXdg.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_savedXdg.c_str(), 1);
    }
    void RunProgram(QScreen* screen, const std::function<void(QtHost&)>& body)
    {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        QtHost host(argc, argv);
        host.SetScreen(screen);
        CConfigApp app(host);
        host.SetShownHook([&](QtHost& h) {
            body(h);
            h.CloseWindow();
        });
        app.InitInstance();
    }

    QTemporaryDir m_home;
    std::string m_savedXdg;
};

TEST_F(WindowFitTest, OnEachScreenTheDialogFitsAndEveryControlIsReachableAndLegible)
{
    struct Case {
        QSize screen;
        bool whole; // no scrolling needed
    };
    for (const Case& c : {Case{{1920, 1080}, true}, Case{{1366, 768}, true}, Case{{1024, 600}, false}}) {
        SCOPED_TRACE(c.screen.width());
        QScreen* screen = VirtualScreen(c.screen.width(), c.screen.height());
        if (!screen) GTEST_SKIP() << "no virtual screens on this platform";
        RunProgram(screen, [&](QtHost& h) {
            QWidget* window = h.Window();
            EXPECT_EQ(window->screen(), screen);
            EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()));
            EXPECT_EQ(window->size() == ClientArea(h)->size(), c.whole);
            ExpectNoControlCoversAnother(h);
            ExpectEveryTextHasItsRoom(h);
            ExpectEveryControlReachable(h);
            const std::string size =
                std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height());
            EXPECT_TRUE(h.SaveScreenshot(BuildDir() + "/k360-screen-" + size + ".png"));
        });
    }
}

TEST_F(WindowFitTest, ALargerWindowStretchesTheReceiveViewAndTheSendRowOnly)
{
    RunProgram(nullptr, [](QtHost& h) {
        std::map<int, QRect> before;
        for (const ControlTemplate& c : ConfigDialogTemplate().controls)
            if (c.id != 0) before[c.id] = h.Control(c.id)->geometry();
        const QSize extra(200, 150);
        h.Window()->resize(h.Window()->size() + extra);
        EXPECT_EQ(ClientArea(h)->size(), h.Window()->size());

        struct Case {
            int id;
            QMargins grown; // left, top, right, bottom
        };
        const Case cases[] = {
            {IDC_RX_VIEW, {0, 0, 200, 150}},   {IDC_SEND_BOX, {0, 150, 200, 150}},
            {IDC_SEND, {0, 150, 0, 150}},      {IDC_DEFAULTS, {0, 150, 0, 150}},
            {IDC_FREQ1 + 7, {0, 150, 0, 150}}, {IDC_PORT, {0, 0, 0, 0}},
            {IDC_RX_BYTES, {0, 0, 0, 0}},      {IDC_CLEAR_RX, {0, 0, 0, 0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            const QRect b = before[c.id];
            EXPECT_EQ(h.Control(c.id)->geometry(),
                      b.adjusted(c.grown.left(), c.grown.top(), c.grown.right(), c.grown.bottom()));
        }
        ExpectNoControlCoversAnother(h);
    });
}

} // namespace
