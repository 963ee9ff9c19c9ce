// The dialog on screens of a desktop, a laptop and a netbook: it fits each,
// every control can be reached, none covers another, every text has its
// room; a larger window stretches the receive view and the send row.
#include "gui_fixture.h"

#include "app/config_app.h"
#include "app/dialog_template.h"
#include "app/resource.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace
{

// The cast is unchecked, so it holds only while the host's window is a QScrollArea; the widget
// inside it carries the dialog at its full size, even when the window shows just a part of it.
QWidget* ClientArea(QtHost& h)
{
    return static_cast<QScrollArea*>(h.Window())->widget();
}

// The dialog's own widgets, visible, with their kind.
std::vector<std::pair<const ControlTemplate*, QWidget*>> VisibleControls(QtHost& h)
{
    std::vector<std::pair<const ControlTemplate*, QWidget*>> out;
    const QList<QWidget*> children = ClientArea(h)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Controls with id 0 cannot be looked up by id and are paired by position, which relies on the
    // direct children standing in template order. The index therefore advances for every template
    // entry, also for those found by id; a position past the end yields a null widget, which is
    // dropped below.
    size_t i = 0;
    for (const ControlTemplate& c : ConfigDialogTemplate().controls) {
        QWidget* w = c.id != 0 ? h.Control(c.id) : children.value(qsizetype(i));
        ++i;
        if (w && w->isVisible()) out.emplace_back(&c, w);
    }
    return out;
}

// Compares the measured width of each caption with the space the widget has for it, so a text that
// would be cut off fails. Hidden controls are not measured.
void ExpectEveryTextHasItsRoom(QtHost& h)
{
    for (const auto& [c, w] : VisibleControls(h)) {
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            SCOPED_TRACE(label->text().toStdString());
            // The measurement below takes the text as a single line, which would mean nothing for
            // a label that wraps.
            EXPECT_FALSE(label->wordWrap());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
            EXPECT_LE(label->fontMetrics().height(), label->height());
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            SCOPED_TRACE(box->text().toStdString());
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            // The style gives the part of the box left for text once the indicator has its place;
            // the widget's full width would let a caption that is too long pass.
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

// Looks at each pair once, since j starts after i. Rectangles that merely touch pass:
// QRect::intersects needs at least one pixel in common.
void ExpectNoControlCoversAnother(QtHost& h)
{
    const auto controls = VisibleControls(h);
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const auto& [a, wa] = controls[i];
            const auto& [b, wb] = controls[j];
            // A group box is a frame drawn around other controls, so its rectangle overlaps theirs
            // by nature.
            if (a->kind == ControlKind::GroupBox || b->kind == ControlKind::GroupBox) continue;
            // The two test buttons and the two port icons share one rectangle by design.
            if (wa->geometry() == wb->geometry()) continue;
            EXPECT_FALSE(wa->geometry().intersects(wb->geometry()))
                << a->caption << " " << a->id << " and " << b->caption << " " << b->id;
        }
    }
}

// Scrolls to each control in turn and requires its whole rectangle, not just a corner, to lie
// inside the viewport. Where no scrolling is needed the bars stay at 0 and the same test simply
// asks that everything is in view.
void ExpectEveryControlReachable(QtHost& h)
{
    auto* window = static_cast<QScrollArea*>(h.Window());
    const QRect viewport = window->viewport()->rect();
    for (const auto& [c, w] : VisibleControls(h)) {
        if (c->kind == ControlKind::GroupBox) continue;
        SCOPED_TRACE(c->id);
        // Scrolled as far as it goes towards the control's top left corner.
        window->horizontalScrollBar()->setValue(w->x());
        // A scroll bar limits the value to its range. With a content height of 700 and a viewport
        // of 600 the maximum is 100, so a control at y 650 sets 100 and shows at 550.
        window->verticalScrollBar()->setValue(w->y());
        const QRect shown(w->mapTo(window->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(viewport.contains(shown)) << shown.x() << "," << shown.y();
    }
    // Back to the origin, so that the focus check below starts from the unscrolled dialog and not
    // from where the loop stopped.
    window->horizontalScrollBar()->setValue(0);
    window->verticalScrollBar()->setValue(0);
    // Tabbing to a control out of sight scrolls it into view.
    QWidget* last = h.Control(IDC_DEFAULTS);
    // Qt gives a widget the keyboard focus only in an active window, so the focus step has to wait
    // for activation.
    h.Window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.Window()));
    last->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(viewport.contains(QRect(last->mapTo(window->viewport(), QPoint(0, 0)), last->size())));
}

// The program's own dialog, with a data folder of its own.
class WindowFitTest : public ::testing::Test
{
  protected:
    // Points the configuration folder at the temporary directory before any program object exists,
    // so a run neither reads nor changes the user's own settings.
    WindowFitTest()
    {
        EnsureApplication();
        if (const char* saved = std::getenv("XDG_CONFIG_HOME")) m_savedXdg = saved;
        setenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit().constData(), 1);
    }
    ~WindowFitTest() override
    {
        // An empty string stands for a variable that was not set. The destructor body runs before
        // m_home is destroyed, so the environment no longer names the folder when it is removed.
        if (m_savedXdg.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_savedXdg.c_str(), 1);
    }
    // Runs the whole program once: the body is called from the shown hook, inside InitInstance,
    // and the window is closed after it. An ASSERT that fails in the body returns from the body
    // alone, so the window still gets closed. A null screen is passed on to the host as it is.
    void RunProgram(QScreen* screen, const std::function<void(QtHost&)>& body)
    {
        // Static storage lets the arguments outlive the host; Qt requires argc and argv to stay
        // valid as long as the application object built on them.
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        QtHost host(argc, argv);
        host.SetScreen(screen);
        CConfigApp app(host);
        // The hook has to be in place before InitInstance, which shows the dialog.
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
            // The frame geometry includes the title bar and borders, so the decorated window must
            // fit the available area, not only its contents.
            EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()));
            // Checked in both directions: on the two larger screens the window must be as large as
            // its content, and at 1024x600 it must differ, so a dialog that wrongly claimed to fit
            // there would fail.
            EXPECT_EQ(window->size() == ClientArea(h)->size(), c.whole);
            ExpectNoControlCoversAnother(h);
            ExpectEveryTextHasItsRoom(h);
            // Comes last of the checks because it scrolls and moves the focus; the screenshot
            // shows the dialog as this leaves it.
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
            // Shifts of the four edges, not added sizes. The send box with {0, 150, 200, 150}
            // moves down by 150 and keeps its height while its right edge goes out by 200; the
            // receive view with {0, 0, 200, 150} keeps its corner and grows both ways.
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

// On an X desktop whose panels take 32 px at the top and 40 at the bottom of
// a 1366x768 screen (the work area a window manager publishes), the program
// fits the rest whole: no scroll bar, nothing below the work area.
TEST(WindowFitOnX, TheDialogFitsTheWorkAreaLeftByTheDesktopsPanels)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString xprop = QStandardPaths::findExecutable("xprop");
    if (xvfb.isEmpty() || xprop.isEmpty()) GTEST_SKIP() << "needs Xvfb and xprop";
    QProcess server;
    // The display number it picked on standard output; the work area stays
    // when the setting client leaves (-noreset).
    server.start(xvfb, {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "1366x768x24"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray number;
    // The number may arrive in pieces, so output is gathered up to the newline, for at most 100
    // waits of 100 ms, about ten seconds.
    for (int i = 0; i < 100 && !number.contains('\n'); ++i)
        if (server.waitForReadyRead(100)) number += server.readAllStandardOutput();
    ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb gave no display";
    const QString display = ":" + QString::fromLatin1(number.trimmed());
    // The four values are x, y, width and height: 32 px off the top, and 768 - 32 - 40 = 696 left
    // in height.
    EXPECT_EQ(QProcess::execute(xprop, {"-display", display, "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                                        "_NET_WORKAREA", "0, 32, 1366, 696"}),
              0);

    QTemporaryDir home;
    const QString shot = home.filePath("panels.png");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", home.path());
    program.setProcessEnvironment(env);
    program.start(QString::fromStdString(BuildDir()) + "/k360", {"--screenshot", shot});
    const bool ended = program.waitForFinished(60000);
    // The server is stopped before the result is asserted, because a failed ASSERT leaves the test
    // at once.
    server.terminate();
    server.waitForFinished(5000);
    ASSERT_TRUE(ended);
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    // The temporary folder goes away with the test, so the picture is copied to the build folder
    // to be looked at later.
    QFile::copy(shot, QString::fromStdString(BuildDir() + "/k360-screen-1366x768-panels.png"));
    EXPECT_LE(picture.height(), 696);
    // The right edge is the dialog's own colour, not a scroll bar.
    EXPECT_EQ(picture.pixelColor(picture.width() - 3, picture.height() / 2), QColor(28, 173, 176));
}
