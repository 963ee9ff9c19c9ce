// The receive view: CP936 insertions at either end, shown as characters, and
// its line count.
#include "gui_fixture.h"

#include "app/resource.h"

#include <QTextEdit>

namespace
{

using ReceiveViewTest = GuiTest;

QTextEdit* View(QtHost& h)
{
    return static_cast<QTextEdit*>(h.Control(IDC_RX_VIEW));
}

TEST_F(ReceiveViewTest, InsertionsShowTheirCp936CharactersAndInvalidBytesAsReplacement)
{
    Run([](QtHost& h) {
        h.AppendAtEnd(IDC_RX_VIEW, Text("AB\xC4\xE3\xBA\xC3\xFF")); // "AB", 你好, an invalid byte
        EXPECT_EQ(View(h)->toPlainText(), QString::fromUtf8("AB你好\xEF\xBF\xBD"));
        h.InsertAtStart(IDC_RX_VIEW, Ui("电台连通\r\n"));
        h.AppendAtEnd(IDC_RX_VIEW, Text("55 AB "));
        EXPECT_EQ(View(h)->toPlainText(), QString::fromUtf8("电台连通\nAB你好\xEF\xBF\xBD"
                                                            "55 AB "));
        EXPECT_EQ(h.GetWindowText(IDC_RX_VIEW), Ui("电台连通\r\nAB你好?55 AB "));
        // Kept editable by the user, with no undo record of the insertions.
        EXPECT_FALSE(View(h)->isReadOnly());
        EXPECT_FALSE(View(h)->document()->isUndoAvailable());
        h.SetWindowText(IDC_RX_VIEW, "");
        EXPECT_EQ(View(h)->toPlainText(), "");
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), 1);
    });
}

TEST_F(ReceiveViewTest, LineCountIsOnePlusTheLineBreaks)
{
    struct Case {
        const char* text;
        int lines;
    };
    const Case cases[] = {
        {"", 1},     {"41 42 ", 1},   {"AB\r\n", 2}, {"A\rB", 2},
        {"A\nB", 2}, {"\r\n\r\n", 3}, {"\n\r", 3},   {"A\r\n\nB\r", 4},
    };
    Run([&](QtHost& h) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            h.SetWindowText(IDC_RX_VIEW, "");
            h.AppendAtEnd(IDC_RX_VIEW, Text(c.text));
            EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), c.lines);
        }
        // Lines add up across insertions, at both ends.
        h.SetWindowText(IDC_RX_VIEW, "");
        for (int i = 0; i < 20; ++i)
            h.AppendAtEnd(IDC_RX_VIEW, "41\r\n");
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), 21);
        h.InsertAtStart(IDC_RX_VIEW, Ui("写入频率成功\r\n"));
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), 22);
    });
}

} // namespace
