// The receive view: CP936 insertions at either end, shown as characters; its
// line count: the lines as shown, a long paragraph wrapped at the view's width
// counting once per line, as the program's auto-clear needs it; the text kept
// whole where the view cuts long paragraphs; and where the view scrolls to.
#include "gui_fixture.h"

#include "app/config_dlg.h"
#include "app/resource.h"
#include "qt/paragraph_pieces.h"
#include "qt/receive_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextLayout>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{

using ReceiveViewTest = GuiTest;

ReceiveTextView* View(QtHost& h)
{
    return static_cast<ReceiveTextView*>(h.Control(IDC_RX_VIEW));
}

// Lines as the user sees them, measured on the screen: from the top of the
// first character to the top of the last, in lines of the view's font.
int ShownLines(QtHost& h)
{
    ReceiveTextView* view = View(h);
    QTextCursor first(view->document());
    QTextCursor last(view->document());
    last.movePosition(QTextCursor::End);
    const int spacing = view->cursorRect(first).height();
    return 1 + (view->cursorRect(last).top() - view->cursorRect(first).top() + spacing / 2) / spacing;
}

// One frame of 32 bytes in hex form: 96 characters.
std::string HexFrame()
{
    std::string frame;
    for (int i = 0; i < 32; ++i)
        frame += "41 ";
    return frame;
}

TEST_F(ReceiveViewTest, InsertionsShowTheirCp936CharactersAndInvalidBytesAsReplacement)
{
    Run([](QtHost& h) {
        h.AppendAtEnd(IDC_RX_VIEW, Text("AB\xC4\xE3\xBA\xC3\xFF")); // "AB", 你好, an invalid byte
        EXPECT_EQ(View(h)->Text(), QString::fromUtf8("AB你好\xEF\xBF\xBD"));
        h.InsertAtStart(IDC_RX_VIEW, Ui("电台连通\r\n"));
        h.AppendAtEnd(IDC_RX_VIEW, Text("55 AB "));
        EXPECT_EQ(View(h)->Text(), QString::fromUtf8("电台连通\nAB你好\xEF\xBF\xBD"
                                                     "55 AB "));
        EXPECT_EQ(h.GetWindowText(IDC_RX_VIEW), Ui("电台连通\r\nAB你好?55 AB "));
        // Kept editable by the user, with no undo record of the insertions.
        EXPECT_FALSE(View(h)->isReadOnly());
        EXPECT_FALSE(View(h)->document()->isUndoAvailable());
        h.SetWindowText(IDC_RX_VIEW, "");
        EXPECT_EQ(View(h)->Text(), "");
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

TEST_F(ReceiveViewTest, AParagraphWiderThanTheViewCountsEveryLineItIsShownOn)
{
    Run([](QtHost& h) {
        const Text frame(HexFrame());
        // Frames running on in one paragraph: the count follows the screen.
        int wrapped = 0;
        for (int i = 1; i <= 12; ++i) {
            h.AppendAtEnd(IDC_RX_VIEW, frame);
            SCOPED_TRACE(i);
            ASSERT_EQ(View(h)->Text().size(), i * frame.GetLength()) << "one paragraph";
            EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h));
            wrapped = h.GetLineCount(IDC_RX_VIEW);
        }
        EXPECT_GE(wrapped, 6) << "1,152 characters are several lines of the view";

        // Explicit breaks still count once each, between wrapped paragraphs,
        // and text put in at the top is counted as shown too.
        h.AppendAtEnd(IDC_RX_VIEW, "\r\n\r");
        h.AppendAtEnd(IDC_RX_VIEW, "\n");
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), wrapped + 3);
        h.InsertAtStart(IDC_RX_VIEW, Text(HexFrame() + HexFrame() + HexFrame() + "\r\n"));
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h));
        const int withTop = h.GetLineCount(IDC_RX_VIEW);
        EXPECT_GE(withTop, wrapped + 3 + 2) << "288 characters wrap too";

        // A narrower view wraps into more lines; the count follows its width.
        ReceiveTextView* view = View(h);
        const QString whole = view->Text();
        const QRect wide = view->geometry();
        view->setGeometry(wide.adjusted(0, 0, -wide.width() / 2, 0));
        EXPECT_EQ(view->Text(), whole);
        EXPECT_GT(h.GetLineCount(IDC_RX_VIEW), withTop);
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h));
        view->setGeometry(wide);
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), withTop);

        h.SetWindowText(IDC_RX_VIEW, "");
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), 1);
    });
}

TEST_F(ReceiveViewTest, ParagraphsOutOfSightCountAsTheyWouldBeShownAtEitherWidth)
{
    Run([](QtHost& h) {
        ReceiveTextView* view = View(h);
        const QRect wide = view->geometry();
        const QRect narrow = wide.adjusted(0, 0, -wide.width() / 2, 0);
        const std::string paragraph = HexFrame() + HexFrame();
        // Lines of one paragraph at each width, measured on the screen.
        auto linesOfOne = [&](const QRect& geometry) {
            view->setGeometry(geometry);
            h.SetWindowText(IDC_RX_VIEW, Text(paragraph));
            return ShownLines(h);
        };
        const int narrowLines = linesOfOne(narrow);
        const int wideLines = linesOfOne(wide);
        ASSERT_GT(narrowLines, wideLines);
        ASSERT_GT(wideLines, 1);

        // Far more than the view shows, put in at both ends, several
        // paragraphs per insertion: none has been painted yet.
        h.SetWindowText(IDC_RX_VIEW, "");
        ASSERT_EQ(h.GetLineCount(IDC_RX_VIEW), 1);
        std::string ten;
        for (int i = 0; i < 10; ++i)
            ten += paragraph + "\r\n";
        for (int i = 0; i < 3; ++i) {
            h.AppendAtEnd(IDC_RX_VIEW, Text(ten));
            h.InsertAtStart(IDC_RX_VIEW, Text(ten));
        }
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), 60 * wideLines + 1);
        view->setGeometry(narrow);
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), 60 * narrowLines + 1);
        view->setGeometry(wide);
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), 60 * wideLines + 1);
    });
}

// Wherever a paragraph goes in (continuing the text, after it, before it), a
// layout of the whole paragraph at the view's line width wraps it where the
// view cut it, and every piece is one line when shown.
TEST_F(ReceiveViewTest, CutsFallWhereALayoutOfTheWholeParagraphWrapsIt)
{
    struct Case {
        const char* name;
        const char* alphabet; // UTF-8; a hex case draws pairs and a space
        bool hex;
    };
    const Case cases[] = {
        {"hex form", "0123456789ABCDEF", true},
        {"printable ASCII", "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", false},
        {"words and spaces", "abcdefghij KLMNOPQRST 0123456789 ", false},
        {"Chinese with punctuation", "你好电台频率写入成功，。、：abc 12", false},
        {"replacement characters", "\xEF\xBF\xBD\xE2\x82\xAC" "abc ", false},
        {"control characters", "\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13"
                               "\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f" "abcdefgh ij",
         false},
        {"tabs and private use, laid out", "ab\tc\xEE\x80\x80\xEF\xA0\x80" "d e", false},
        {"ideographic spaces", "你好电台频率，\xE3\x80\x80\xE3\x80\x80" "ab 1", false},
    };
    Run([&](QtHost& h) {
        ReceiveTextView* view = View(h);
        std::mt19937 random(7);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString alphabet = QString::fromUtf8(c.alphabet);
            for (int round = 0; round < 40; ++round) {
                // Some longer than the stretch a layout is made of at a time.
                const int length = round % 5 == 4 ? 3000 : 600;
                QString paragraph;
                while (paragraph.size() < length) {
                    paragraph += alphabet[int(random() % alphabet.size())];
                    if (c.hex) paragraph += alphabet[int(random() % alphabet.size())] + QString(" ");
                }
                // In every place an insertion puts a paragraph: the one it
                // continues, one after it, one before the text already there.
                view->SetText(paragraph);
                view->InsertAtStart(paragraph + "\n");
                view->AppendAtEnd("\n" + paragraph);
                ASSERT_EQ(view->Text(), paragraph + "\n" + paragraph + "\n" + paragraph);

                QTextDocument* doc = view->document();
                const QTextBlock first = doc->firstBlock();
                doc->documentLayout()->blockBoundingRect(first);
                QTextLayout whole(paragraph, doc->defaultFont());
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                whole.setTextOption(option);
                whole.beginLayout();
                std::vector<int> wraps;
                for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
                    line.setLineWidth(first.layout()->lineAt(0).width());
                    if (line.textStart() > 0) wraps.push_back(line.textStart());
                }
                whole.endLayout();

                std::vector<int> cuts;
                int start = 0;
                for (QTextBlock b = first; b.isValid(); b = b.next()) {
                    doc->documentLayout()->blockBoundingRect(b);
                    ASSERT_EQ(b.layout()->lineCount(), 1) << "a piece wraps again: " << b.text().toStdString();
                    if (ContinuesParagraph(b)) {
                        cuts.push_back(b.position() - start - int(cuts.size()) - 1); // less the breaks
                        continue;
                    }
                    if (b != first) EXPECT_EQ(cuts, wraps) << paragraph.toStdString();
                    cuts.clear();
                    start = b.position();
                }
                EXPECT_EQ(cuts, wraps) << paragraph.toStdString();
            }
        }
    });
}

// Long paragraphs are cut where they wrap: the text stays whole for the
// program, for a copy and for the delete keys, in both display forms.
TEST_F(ReceiveViewTest, WrappedParagraphsKeepTheirTextForCopyAndEditing)
{
    struct Case {
        const char* name;
        std::string paragraph; // CP936
    };
    std::string chinese;
    for (int i = 0; i < 150; ++i)
        chinese += "\xC4\xE3\xBA\xC3"; // 你好
    const Case cases[] = {
        {"hex form wraps at spaces",
         HexFrame() + HexFrame() + HexFrame() + HexFrame() + HexFrame() + HexFrame()},
        {"text without spaces wraps anywhere", std::string(700, 'A')},
        {"CP936 characters", chinese},
    };
    Run([&](QtHost& h) {
        ReceiveTextView* view = View(h);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string& p = c.paragraph;
            auto fill = [&] {
                h.SetWindowText(IDC_RX_VIEW, "");
                h.AppendAtEnd(IDC_RX_VIEW, Text(p.substr(0, 500)));
                h.AppendAtEnd(IDC_RX_VIEW, Text(p.substr(500) + "\r\n"));
                h.InsertAtStart(IDC_RX_VIEW, Text(p + "\r\n"));
            };
            fill();
            ASSERT_GE(h.GetLineCount(IDC_RX_VIEW), 2 * 3 + 1) << "each paragraph wraps";
            EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h));
            EXPECT_EQ(h.GetWindowText(IDC_RX_VIEW), Text(p + "\r\n" + p + "\r\n"));
            const QString whole = view->Text();

            view->selectAll();
            view->copy();
            EXPECT_EQ(QApplication::clipboard()->text(), whole);

            // Where the view cut the paragraph, every edit key does what it does
            // in a plain edit holding the paragraph whole, the caret on either
            // side of the cut.
            const int spacing = view->cursorRect(QTextCursor(view->document())).height();
            view->setFocus();
            struct Key {
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
                bool beforeCut; // the caret at the end of the first line, else at the start of the second
            };
            const Key keys[] = {
                {Qt::Key_Backspace, Qt::NoModifier, false},   {Qt::Key_Delete, Qt::NoModifier, true},
                {Qt::Key_Backspace, Qt::ControlModifier, false}, {Qt::Key_Delete, Qt::ControlModifier, true},
                {Qt::Key_Backspace, Qt::ShiftModifier, false}, {Qt::Key_Backspace, Qt::ControlModifier, true},
                {Qt::Key_Delete, Qt::ControlModifier, false},  {Qt::Key_X, Qt::NoModifier, false},
            };
            // At the first cut of the first paragraph, and of the second,
            // whose line break before it must stay.
            for (const Key& k : keys) for (const bool second : {false, true}) {
                SCOPED_TRACE(std::to_string(k.key) + " " + std::to_string(int(k.modifiers)) +
                             (k.beforeCut ? " before" : " after") + (second ? ", second paragraph" : ""));
                fill();
                const QString before = view->Text();
                if (!second) {
                    view->setTextCursor(view->cursorForPosition(QPoint(2, spacing + spacing / 2)));
                    ASSERT_EQ(view->textCursor().position(), view->document()->firstBlock().length())
                        << "the second line starts after the cut";
                } else {
                    QTextBlock start = view->document()->firstBlock().next();
                    while (ContinuesParagraph(start))
                        start = start.next();
                    ASSERT_TRUE(ContinuesParagraph(start.next()));
                    QTextCursor cut(view->document());
                    cut.setPosition(start.next().position());
                    view->setTextCursor(cut);
                }
                const int offset = PiecesOffset(view->document(), view->textCursor().position());
                if (k.beforeCut) view->moveCursor(QTextCursor::PreviousCharacter);
                QTest::keyClick(view, k.key, k.modifiers);

                QPlainTextEdit plain;
                plain.setFont(view->font());
                plain.setPlainText(before);
                QTextCursor caret(plain.document());
                caret.setPosition(offset);
                plain.setTextCursor(caret);
                QTest::keyClick(&plain, k.key, k.modifiers);
                EXPECT_EQ(view->Text(), plain.toPlainText());
                EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h)) << k.key;
            }
        }
    });
}

// Lines with their number, one per insertion at the end.
void AppendLines(QtHost& h, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        h.AppendAtEnd(IDC_RX_VIEW, Text("line " + std::to_string(i) + "\r\n"));
}

// The text of the first line in sight, once what the view has queued is done.
QString TopLine(QtHost& h)
{
    QCoreApplication::processEvents();
    return View(h)->cursorForPosition(QPoint(2, 2)).block().text();
}

// Past a bound, of characters or of pieces (shown lines), the view drops its
// oldest text, whole pieces from the start, and says so in a marker line;
// what stays is the newest text, unchanged, and counts its lines as the same
// text put in afresh does.
TEST_F(ReceiveViewTest, PastItsBoundTheOldestTextGoesUnderAMarkerLine)
{
    struct Bound {
        int characters, pieces;
    };
    for (const Bound bound : {Bound{4000, 1 << 30}, Bound{1 << 30, 60}}) {
        SCOPED_TRACE(bound.characters);
        Run([bound](QtHost& h) {
            ReceiveTextView* view = View(h);
            view->SetKeptCharacters(bound.characters);
            view->SetKeptPieces(bound.pieces);
            h.InsertAtStart(IDC_RX_VIEW, Text("log line\r\n"));
            QString all = "log line\n";
            for (int i = 0; i < 300; ++i) {
                // Lines short and long (wrapped into pieces), and frames run on.
                QString frame = QString("frame %1 ").arg(i).repeated(i % 7 == 0 ? 30 : 1);
                if (i % 3 == 0) frame += "\n";
                all += frame;
                view->AppendAtEnd(frame);
                ASSERT_LE(view->document()->characterCount(), bound.characters + frame.size() + 1);
                ASSERT_LE(view->document()->blockCount(), bound.pieces);
            }
            const QString text = view->Text();
            const QString marker = ReceiveTextView::DroppedMarker() + "\n";
            ASSERT_TRUE(text.startsWith(marker)) << text.left(80).toStdString();
            const QString kept = text.mid(marker.size());
            EXPECT_TRUE(all.endsWith(kept)) << "the newest text stays as it came";
            if (bound.characters < (1 << 30)) EXPECT_GE(kept.size(), bound.characters / 2);
            if (bound.pieces < (1 << 30)) EXPECT_GE(view->document()->blockCount(), bound.pieces / 2);
            const int lines = view->LineCount();
            view->SetText(text);
            EXPECT_EQ(view->LineCount(), lines);
        });
    }
}

TEST_F(ReceiveViewTest, ViewFollowsTheDataUnlessTheUserScrolledAwayToRead)
{
    Run([](QtHost& h) {
        ReceiveTextView* view = View(h);
        QScrollBar* bar = view->verticalScrollBar();
        AppendLines(h, 0, 60);
        ASSERT_GT(bar->maximum(), 0) << "more lines than fit";
        EXPECT_EQ(bar->value(), bar->maximum()) << "the end is shown";
        const int end = view->document()->characterCount() - 1;
        EXPECT_EQ(view->textCursor().position(), end) << "the caret after the frame";

        view->selectAll(); // a selection is replaced by the caret, as before any insertion
        h.InsertAtStart(IDC_RX_VIEW, Ui("写入频率成功\r\n"));
        EXPECT_EQ(bar->value(), 0) << "a log line at the top is shown";
        EXPECT_EQ(TopLine(h), QString::fromUtf8("写入频率成功"));
        EXPECT_FALSE(view->textCursor().hasSelection());
        EXPECT_EQ(view->textCursor().position(), 7) << "the caret after the log line";
        AppendLines(h, 60, 1);
        EXPECT_EQ(bar->value(), bar->maximum());

        // The user scrolls up to read: new text at either end leaves those lines in sight.
        for (int i = 0; i < 5; ++i)
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        const QString reading = TopLine(h);
        ASSERT_LT(bar->value(), bar->maximum());
        ASSERT_GT(bar->value(), 0);
        AppendLines(h, 61, 5);
        EXPECT_EQ(TopLine(h), reading);
        h.InsertAtStart(IDC_RX_VIEW, Ui("电台连通\r\n读取成功\r\n"));
        EXPECT_EQ(TopLine(h), reading);
        EXPECT_EQ(view->textCursor().position(), 10) << "the caret still follows the insertions";

        // Back at the end, the view follows again; so it does after a clear.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        AppendLines(h, 66, 3);
        EXPECT_EQ(bar->value(), bar->maximum());
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        h.SetWindowText(IDC_RX_VIEW, "");
        AppendLines(h, 0, 60);
        EXPECT_EQ(bar->value(), bar->maximum());
    });
}

// The view paints only what an insertion changed in sight: what is on the
// screen must still be what painting the whole view shows.
TEST_F(ReceiveViewTest, TheScreenShowsWhatAFullPaintOfTheViewShows)
{
    Run([](QtHost& h) {
        ReceiveTextView* view = View(h);
        h.Control(IDC_SEND_BOX)->setFocus(); // no caret blinking in the view
        auto onScreen = [&] {
            // Until the event loop is idle: an update posted while painting
            // (a scroll, the scroll bar) is part of what the screen shows.
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            const QPoint at = view->viewport()->mapTo(h.Window(), QPoint(0, 0));
            const QImage shown = view->screen()->grabWindow(h.Window()->winId()).toImage();
            return shown.copy(QRect(at, view->viewport()->size()));
        };
        auto fullPaint = [&] { return view->viewport()->grab().toImage(); };
        struct Step {
            const char* name;
            std::function<void()> insert;
        };
        const Step steps[] = {
            {"lines that fit", [&] { AppendLines(h, 0, 5); }},
            {"text joining the last line", [&] { h.AppendAtEnd(IDC_RX_VIEW, "41 42 43 "); }},
            {"a run-on paragraph wrapping", [&] { h.AppendAtEnd(IDC_RX_VIEW, Text(HexFrame() + HexFrame())); }},
            {"lines that scroll the view", [&] { AppendLines(h, 5, 40); }},
            {"text joining the last line, scrolled", [&] { h.AppendAtEnd(IDC_RX_VIEW, Text(HexFrame())); }},
            {"a line at the top", [&] { h.InsertAtStart(IDC_RX_VIEW, Ui("写入频率成功\r\n")); }},
            {"lines at the end again", [&] { AppendLines(h, 45, 3); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.insert();
            const QImage shown = onScreen();
            const QImage painted = fullPaint();
            ASSERT_EQ(shown.size(), painted.size());
            EXPECT_TRUE(shown.convertToFormat(QImage::Format_RGB32) == painted.convertToFormat(QImage::Format_RGB32));
        }
    });
}

// The program's dialog on the Qt host, in a data folder of its own.
class ReceiveViewDialogTest : public ::testing::Test
{
  protected:
    ReceiveViewDialogTest()
    {
        EnsureApplication();
        if (const char* saved = std::getenv("XDG_CONFIG_HOME")) m_savedXdg = saved;
        setenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit().constData(), 1);
        QDir(m_home.path()).mkpath("k360");
    }
    ~ReceiveViewDialogTest() override
    {
        if (m_savedXdg.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", m_savedXdg.c_str(), 1);
    }

    QTemporaryDir m_home;
    std::string m_savedXdg;
};

// Frames as the port delivers them: 32 bytes, then the pause that ends the
// frame (its timer case, called at once).
void ReceiveFrame(CConfigDlg& dlg)
{
    for (int k = 0; k < 32; ++k)
        dlg.OnMessage(WM_USER + 7, 0x41, 1);
    dlg.OnTimer(1);
    QCoreApplication::processEvents();
}

TEST_F(ReceiveViewDialogTest, RunOnFramesAreClearedOnceTheyFill21ShownLines)
{
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    QtHost host(argc, argv);
    CConfigDlg dlg(host);
    const QString frame = QString::fromStdString(HexFrame());
    RunDialog(host, dlg, [&](QtHost& h) {
        // New line per frame off (as at start-up), auto-clear on, hex form.
        h.SetCheck(IDC_FRAME_BREAK, 0);
        h.SetCheck(IDC_AUTO_CLEAR, 1);
        h.SetCheck(IDC_TEXT_DISPLAY, 0);
        ReceiveTextView* view = View(h);

        int frames = 0;
        while (h.GetLineCount(IDC_RX_VIEW) < 21 && frames < 1000) {
            ReceiveFrame(dlg);
            ++frames;
            ASSERT_EQ(view->Text(), frame.repeated(frames)) << "frames run on in one paragraph";
        }
        ASSERT_GE(h.GetLineCount(IDC_RX_VIEW), 21) << "wrapped lines reach the limit";
        h.SaveScreenshot(BuildDir() + "/receive_view_run_on.png");
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h));
        EXPECT_GT(frames, 1);

        // The next frame end clears the view first: only its own text stays.
        ReceiveFrame(dlg);
        EXPECT_EQ(view->Text(), frame);
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h));
        EXPECT_EQ(h.GetWindowText(IDC_RX_FRAMES), Text(std::to_string(frames + 1)));

        // With a line per frame the limit is still 21 lines as shown, each
        // frame's break counting once.
        h.SetCheck(IDC_FRAME_BREAK, 1);
        dlg.OnClearReceive();
        frames = 0;
        while (h.GetLineCount(IDC_RX_VIEW) < 21 && frames < 1000) {
            ReceiveFrame(dlg);
            ++frames;
            ASSERT_EQ(view->Text(), (frame + "\n").repeated(frames));
        }
        EXPECT_EQ(h.GetLineCount(IDC_RX_VIEW), ShownLines(h));
        ReceiveFrame(dlg);
        EXPECT_EQ(view->Text(), frame + "\n") << "cleared after " << frames << " frames";
    });
}

} // namespace
