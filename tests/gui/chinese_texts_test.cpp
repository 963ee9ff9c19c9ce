// Qt's own texts in Chinese, as the rest of the interface, and message boxes
// wide enough for their caption.
#include "gui_fixture.h"

#include "app/resource.h"
#include "qt/box_style.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace
{

using ChineseTextsTest = GuiTest;

// Takes ownership of the menu, which Qt's createStandardContextMenu leaves to its caller.
QStringList ActionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text().section('\t', 0, 0); // without the shortcut
    // The actions belong to the menu, so it goes only after their texts have been copied.
    delete menu;
    return texts;
}

TEST_F(ChineseTextsTest, EditBoxesContextMenusAreChinese)
{
    Run([](QtHost& h) {
        const QStringList view =
            ActionTexts(static_cast<QPlainTextEdit*>(h.Control(IDC_RX_VIEW))->createStandardContextMenu());
        const QStringList send =
            ActionTexts(static_cast<QPlainTextEdit*>(h.Control(IDC_SEND_BOX))->createStandardContextMenu());
        const QStringList line =
            ActionTexts(static_cast<QLineEdit*>(h.Control(IDC_FREQ1))->createStandardContextMenu());
        for (const QStringList& menu : {view, send, line}) {
            SCOPED_TRACE(menu.join('|').toStdString());
            ASSERT_FALSE(menu.isEmpty());
            // Two Latin letters in a row mark an untranslated text. A single letter is allowed,
            // since Chinese entries carry their access key in brackets, as in (&C).
            for (const QString& text : menu)
                EXPECT_FALSE(text.contains(QRegularExpression("[A-Za-z]{2}"))) << text.toStdString();
            EXPECT_TRUE(menu.contains(QString::fromUtf8("复制(&C)")));
        }
    });
}

// Shows a box with `show` and hands it to `look` while it is up.
void WithBox(QtHost& h, const std::function<void()>& show, const std::function<void(QMessageBox&)>& look)
{
    // A modal box keeps show() from returning until it is dismissed, so the box has to be reached
    // from a timer that runs in its event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is up; the next tick, 5 ms later, tries again.
        if (!box || !box->isVisible()) return;
        // Stopped before look runs, so that a look that processes events cannot be entered a
        // second time.
        poll.stop();
        look(*box);
        // Dismisses the box, which lets show() return. Without it the test would hang.
        box->buttons().front()->click();
    });
    poll.start(5);
    show();
    (void)h;
}

TEST_F(ChineseTextsTest, BoxesAreWideEnoughForTheirCaptionAndTheirButtonIsChinese)
{
    struct Case {
        bool error;
        const char* caption;
    };
    Run([](QtHost& h) {
        // The first caption is the one MessageBox sets by itself, as the call below passes none;
        // the second is handed to ErrorBox.
        for (const Case& c : {Case{false, "ORVELIX-K360"}, Case{true, "Application Error"}}) {
            SCOPED_TRACE(c.caption);
            // Shows that the checks ran at all: if no box came up, none of them would fail.
            bool seen = false;
            WithBox(
                h,
                [&] {
                    if (c.error)
                        h.ErrorBox(Text("串口没有打开"), Text(c.caption));
                    else
                        h.MessageBox(Text("串口没有打开"));
                },
                [&](QMessageBox& box) {
                    seen = true;
                    EXPECT_EQ(box.windowTitle(), c.caption);
                    // Measured in bold, which takes more room than the regular font, because a
                    // title bar may draw its caption that way.
                    QFont bold = box.font();
                    bold.setBold(true);
                    const QFontMetrics title(bold);
                    // The caption beside a window icon and three title bar buttons, each
                    // about two lines wide.
                    const int least = title.horizontalAdvance(box.windowTitle()) + 8 * title.height();
                    EXPECT_GE(box.width(), least);
                    EXPECT_GE(box.width(), BoxWidthForCaption(box));
                    ASSERT_EQ(box.buttons().size(), 1);
                    // The ampersand only marks the access key and is not part of the visible word.
                    EXPECT_EQ(box.buttons().front()->text().remove('&'), QString::fromUtf8("确定"));
                });
            EXPECT_TRUE(seen);
        }
    });
}

} // namespace
