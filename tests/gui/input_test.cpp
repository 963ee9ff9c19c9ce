// Keys and clicks on the real widgets: Escape and Enter go to the dialog's
// key filter and stop there; clicks reach OnCommand with the control's ID;
// changes the program makes itself are not clicks.
#include "gui_fixture.h"

#include "app/resource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace
{

using InputTest = GuiTest;

// Each press goes through RecordingDialog::PreTranslateMessage, which stores it in dialog.keys and
// returns nonzero for a key-down of VK_ESCAPE or VK_RETURN; that return value marks the key as
// consumed.
TEST_F(InputTest, EscapeAndEnterAreConsumedForEveryControlAndNothingCloses)
{
    Run([this](QtHost& h) {
        for (int id : {IDC_PORT, IDC_OPEN_CLOSE, IDC_AUTO_CLEAR, IDC_PERIOD, IDC_SEND_BOX, IDC_RX_VIEW}) {
            SCOPED_TRACE(id);
            // Start each control from an empty record; otherwise the second control would find six
            // keys, and indexes 0 to 2 would still describe the first.
            dialog.keys.clear();
            QTest::keyClick(h.Control(id), Qt::Key_Escape);
            QTest::keyClick(h.Control(id), Qt::Key_Return);
            QTest::keyClick(h.Control(id), Qt::Key_Enter);
            // Guards the indexing below. A failed ASSERT leaves only this lambda, so RunDialog
            // still closes the window and RunModal can return.
            ASSERT_EQ(dialog.keys.size(), 3u);
            // Qt tells the main Return key from the keypad Enter key, but the dialog has to see
            // both as VK_RETURN.
            const uintptr_t vks[] = {VK_ESCAPE, VK_RETURN, VK_RETURN};
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(dialog.keys[i].message, WM_KEYDOWN);
                EXPECT_EQ(dialog.keys[i].wParam, vks[i]);
                EXPECT_EQ(dialog.keys[i].control, id);
            }
        }
        EXPECT_TRUE(h.Window()->isVisible());
        EXPECT_EQ(dialog.destroyCalls, 0);
        EXPECT_TRUE(dialog.commands.empty()); // Enter pressed no button
    });
    EXPECT_EQ(dialog.destroyCalls, 1); // only the close box ended it
}

TEST_F(InputTest, EnterInTheSendBoxInsertsNothingWhileOtherKeysType)
{
    Run([](QtHost& h) {
        auto* box = static_cast<QPlainTextEdit*>(h.Control(IDC_SEND_BOX));
        box->setFocus();
        // The filter returns 0 for ordinary characters, so they carry on to the edit box.
        QTest::keyClicks(box, "55 AA");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QTest::keyClicks(box, " 03");
        EXPECT_EQ(box->toPlainText(), "55 AA 03");
        // An Enter that got through would have split the text into a second block.
        EXPECT_EQ(box->document()->blockCount(), 1);
        EXPECT_EQ(h.GetWindowText(IDC_SEND_BOX), Text("55 AA 03"));
    });
}

TEST_F(InputTest, AClickReachesOnCommandWithTheControlsId)
{
    std::vector<int> checkSeen;
    // The check state is sampled inside the callback, because reading it after the click could not
    // show whether the toggle came before or after the report.
    dialog.onCommand = [&](int id) { checkSeen.push_back(host->GetCheck(id)); };
    Run([this, &checkSeen](QtHost& h) {
        QTest::mouseClick(h.Control(IDC_CLEAR_RX), Qt::LeftButton);
        QTest::mouseClick(h.Control(IDC_DEFAULTS), Qt::LeftButton);
        // A check box has toggled when its click is reported.
        QTest::mouseClick(h.Control(IDC_AUTO_CLEAR), Qt::LeftButton);
        EXPECT_EQ(dialog.commands, (std::vector<int>{IDC_CLEAR_RX, IDC_DEFAULTS, IDC_AUTO_CLEAR}));
        // Only the last sample matters: the two before it come from the push buttons.
        EXPECT_EQ(checkSeen.back(), 1);
        EXPECT_EQ(h.GetCheck(IDC_AUTO_CLEAR), 1);

        // A disabled button reports nothing.
        h.EnableWindow(IDC_READ, false);
        EXPECT_FALSE(h.IsWindowEnabled(IDC_READ));
        QTest::mouseClick(h.Control(IDC_READ), Qt::LeftButton);
        // Still the three clicks from above.
        EXPECT_EQ(dialog.commands.size(), 3u);
    });
}

TEST_F(InputTest, ChangesMadeByTheProgramAreNotClicks)
{
    Run([this](QtHost& h) {
        h.SetCheck(IDC_AUTO_CLEAR, 1);
        h.SetCheck(IDC_TEXT_SEND, 0);
        h.SetCurSel(IDC_BAUD, 2);
        h.SetCurSel(IDC_CHANNEL, -1);
        h.SetWindowText(IDC_OPEN_CLOSE, Ui("关闭串口"));
        h.SetWindowText(IDC_PERIOD, "30");
        h.ShowWindow(IDC_STOP_TEST, false);
        // RecordingDialog logs every OnCommand call, so an empty list shows that none of the
        // setters above reported a click.
        EXPECT_TRUE(dialog.commands.empty());

        EXPECT_EQ(h.GetCheck(IDC_AUTO_CLEAR), 1);
        EXPECT_EQ(h.GetCurSel(IDC_BAUD), 2);
        EXPECT_EQ(h.GetLBText(IDC_BAUD, 2), Text("38400"));
        EXPECT_EQ(h.GetWindowText(IDC_OPEN_CLOSE), Ui("关闭串口"));
        // Reads the widget directly as well as through GetWindowText, so the text is checked on
        // both sides of the host's conversion.
        EXPECT_EQ(static_cast<QPushButton*>(h.Control(IDC_OPEN_CLOSE))->text(), "关闭串口");
        EXPECT_EQ(h.GetWindowText(IDC_PERIOD), Text("30"));
        EXPECT_FALSE(h.IsWindowVisible(IDC_STOP_TEST));
    });
}

TEST_F(InputTest, ListItemsAddedLaterKeepTheSelectionAndCarryTheirTips)
{
    // Has to be set before Run, since OnInitDialog calls it; the items are then in place when the
    // body runs. AddString returns the new item's zero-based index.
    dialog.onInit = [this] {
        EXPECT_EQ(host->AddString(IDC_PORT, "COM1"), 0);
        EXPECT_EQ(host->AddString(IDC_PORT, "COM3"), 1);
        host->SetItemTip(IDC_PORT, 1, "/dev/ttyUSB0");
    };
    Run([](QtHost& h) {
        auto* combo = static_cast<QComboBox*>(h.Control(IDC_PORT));
        EXPECT_EQ(h.GetCount(IDC_PORT), 2);
        EXPECT_EQ(h.GetCurSel(IDC_PORT), -1); // adding selects nothing
        EXPECT_EQ(combo->itemData(1, Qt::ToolTipRole).toString(), "/dev/ttyUSB0");
        // With two items the valid indexes are 0 and 1.
        h.SetCurSel(IDC_PORT, 5); // out of range: no selection
        EXPECT_EQ(h.GetCurSel(IDC_PORT), -1);
    });
}

TEST_F(InputTest, ATimerFiresWithItsIdAndRepeatsUntilKilled)
{
    // OnTimer records the id before calling this, so the size is already 3 on the third firing,
    // and the timer is killed from within its own callback.
    dialog.onTimer = [this](unsigned id) {
        if (dialog.timers.size() == 3) host->KillTimer(id);
    };
    Run([this](QtHost& h) {
        h.SetTimer(12, 1);
        h.SetTimer(12, 1); // arming an armed id restarts it: still one timer
        ASSERT_TRUE(WaitUntil([this] { return dialog.timers.size() >= 3; }));
        EXPECT_EQ(dialog.timers, (std::vector<unsigned>{12, 12, 12}));
    });
}

} // namespace
