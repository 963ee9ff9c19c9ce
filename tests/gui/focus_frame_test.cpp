// The focused control is marked by a solid frame in the dialog's text
// colour, on buttons, check boxes, edits and drop-down lists alike, so the
// focus can be seen on the teal background.
#include "program_session.h"

#include "app/resource.h"

#include <QImage>

namespace
{

// Pixels of the dialog's text colour (black) in the widget.
int FramePixels(QWidget* w)
{
    const QImage picture = w->grab().toImage();
    int dark = 0;
    for (int x = 0; x < picture.width(); ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixelColor(x, y) == QColor(0, 0, 0)) ++dark;
    return dark;
}

class FocusFrame : public ProgramSession
{
};

TEST_F(FocusFrame, TheFocusedControlHasAFrameInTheTextColour)
{
    RunProgram([&] {
        host->Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host->Window()));
        for (const int id : {IDC_OPEN_CLOSE, IDC_AUTO_CLEAR, IDC_PERIOD, IDC_PORT, IDC_SEND_BOX, IDC_CLEAR_RX}) {
            SCOPED_TRACE(id);
            QWidget* w = host->Control(id);
            host->Control(IDC_DEFAULTS)->setFocus(Qt::TabFocusReason);
            const int unfocused = FramePixels(w);
            w->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(w->hasFocus());
            const int focused = FramePixels(w);
            // A frame around the control (a check box's around its text).
            EXPECT_GT(focused - unfocused, (w->width() + w->height()) / 2) << focused << " " << unfocused;
            if (id == IDC_OPEN_CLOSE)
                host->Window()->grab().save(QString::fromStdString(BuildDir() + "/k360-focus.png"), "PNG");
        }
    });
}

} // namespace
