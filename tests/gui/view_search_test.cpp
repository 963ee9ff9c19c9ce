// Searching and zooming the receive view in the program, as a user does it:
// Ctrl+F from anywhere in the dialog, Enter and Shift+Enter, Escape; Ctrl+=,
// Ctrl+-, Ctrl and the wheel; the zoom kept for the next start.
#include "program_session.h"

#include "app/resource.h"
#include "qt/find_bar.h"
#include "qt/receive_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>

#include <fstream>
#include <iterator>

namespace
{

// What a copy of the selection gives: the text as shown, cuts left out.
QString Selected(ReceiveTextView* view)
{
    view->copy();
    return QApplication::clipboard()->text();
}

class ViewSearch : public ProgramSession
{
  protected:
    ReceiveTextView* View() { return Widget<ReceiveTextView>(IDC_RX_VIEW); }
    void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(w, key, modifiers);
    }
};

// Every match is found and selected whole, also one that lies across a
// place where the view wrapped (cut) its paragraph; the count says how many.
TEST_F(ViewSearch, CtrlFFindsEveryMatchAsShownAcrossWrapsAndEscapeCloses)
{
    // One paragraph without spaces wraps anywhere, so matches fall across lines.
    std::string paragraph;
    for (int i = 0; i < 40; ++i)
        paragraph += "Needle" + std::string(size_t(i % 7), 'x');
    const int matches = 40;
    RunProgram([&] {
        host->AppendAtEnd(IDC_RX_VIEW, Text("55 AA 03\r\n" + paragraph + "\r\n"));
        ReceiveTextView* view = View();
        host->Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host->Window()));
        QWidget* sendBox = host->Control(IDC_SEND_BOX);
        sendBox->setFocus();
        Key(sendBox, Qt::Key_F, Qt::ControlModifier);
        FindBar* bar = view->Bar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        EXPECT_TRUE(bar->Field()->hasFocus());
        QTest::keyClicks(bar->Field(), "nEEDLE");
        int across = 0;
        for (int i = 0; i < matches; ++i) {
            const QTextCursor c = view->textCursor();
            const QString selected = Selected(view);
            EXPECT_EQ(selected, "Needle") << i;
            if (view->document()->findBlock(c.selectionStart()) != view->document()->findBlock(c.selectionEnd()))
                ++across;
            if (i == 0) {
                view->window()->grab().save(QString::fromStdString(BuildDir() + "/k360-find-bar.png"), "PNG");
            }
            Key(bar->Field(), Qt::Key_Return);
        }
        EXPECT_GT(across, 0) << "some matches lie across a wrap";
        // Round the end back to the first; Shift+Enter goes back to the last.
        const int first = view->textCursor().selectionStart();
        Key(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_GT(view->textCursor().selectionStart(), first);
        const QString counted = bar->findChildren<QLabel*>().front()->text();
        EXPECT_EQ(counted, QString("%1/%1").arg(matches));
        // The hex as shown is searched too; nothing found says so.
        bar->Field()->selectAll();
        QTest::keyClicks(bar->Field(), "aa 03");
        EXPECT_EQ(Selected(view), "AA 03");
        bar->Field()->selectAll();
        QTest::keyClicks(bar->Field(), "absent");
        EXPECT_EQ(bar->findChildren<QLabel*>().front()->text(), QString::fromUtf8("未找到"));
        Key(bar->Field(), Qt::Key_Escape);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_TRUE(host->Window()->isVisible()) << "Escape closes the bar, not the dialog";
    });
}

TEST_F(ViewSearch, ZoomByKeysAndWheelIsKeptForTheNextStart)
{
    qreal base = 0;
    RunProgram([&] {
        ReceiveTextView* view = View();
        host->AppendAtEnd(IDC_RX_VIEW, Text("55 AB 04 27 0E 12 00 4D\r\n"));
        base = view->font().pointSizeF();
        view->setFocus();
        Key(view, Qt::Key_Equal, Qt::ControlModifier);
        Key(view, Qt::Key_Equal, Qt::ControlModifier);
        EXPECT_EQ(view->font().pointSizeF(), base + 2);
        Key(view, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_EQ(view->font().pointSizeF(), base + 1);
        const QPointF at(20, 20);
        for (int turn = 0; turn < 3; ++turn) {
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &wheel);
        }
        EXPECT_EQ(view->font().pointSizeF(), base + 4);
        EXPECT_EQ(host->GetLineCount(IDC_RX_VIEW), 2) << "the text is laid out again at its size";
        host->Window()->grab().save(QString::fromStdString(BuildDir() + "/k360-zoomed.png"), "PNG");
    });
    std::ifstream in(home.Path() + "/k360/settings.ini", std::ios::binary);
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(settings.find("zoom=4\r\n"), std::string::npos) << settings;
    RunProgram([&] {
        EXPECT_EQ(View()->font().pointSizeF(), base + 4);
        Key(View(), Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(View()->font().pointSizeF(), base);
    });
}

} // namespace
