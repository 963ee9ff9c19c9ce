// The send box with a paragraph too long to lay out whole: kept in pieces of
// one shown line each, it edits, copies and reads back as a plain edit
// holding the same text does, also at a new width.
#include "gui_fixture.h"

#include "qt/paragraph_pieces.h"
#include "qt/send_box.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <string>

namespace
{

// A short line, a paragraph of hex without spaces, with a few words in it, and a short line.
QString LongText()
{
    QString paragraph;
    for (int i = 0; paragraph.size() <= SendBox::kLongestWhole + 2000; ++i)
        paragraph += i % 500 == 499 ? QStringLiteral("两个 words ") : QString::number(i % 256, 16).toUpper();
    return QStringLiteral("55 AA 03\n") + paragraph + QStringLiteral("\nlast line");
}

// Where two texts part, with a little around it.
std::string Difference(const QString& a, const QString& b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size()) return "";
    return "at " + std::to_string(at) + " of " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ": \"" +
           a.mid(std::max<qsizetype>(0, at - 10), 30).toStdString() + "\" against \"" +
           b.mid(std::max<qsizetype>(0, at - 10), 30).toStdString() + "\"";
}

class SendBoxTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EnsureApplication();
        box = std::make_unique<SendBox>(nullptr);
        box->resize(400, 120);
        box->SetText(LongText());
        box->show();
        QCoreApplication::processEvents();
    }

    // The first cut: the start of the long paragraph's second piece.
    int FirstCut() const
    {
        return box->document()->findBlockByNumber(2).position();
    }

    // Every piece of the untouched text is one shown line.
    void ExpectPiecesOfOneLine() const
    {
        QTextDocument* doc = box->document();
        ASSERT_GT(doc->blockCount(), 20);
        for (QTextBlock b = doc->findBlockByNumber(1); b.next().isValid() && ContinuesParagraph(b.next());
             b = b.next()) {
            doc->documentLayout()->blockBoundingRect(b);
            ASSERT_EQ(b.layout()->lineCount(), 1) << b.blockNumber();
        }
    }

    std::unique_ptr<SendBox> box;
};

TEST_F(SendBoxTest, ALongParagraphIsKeptInPiecesOfOneLineAndReadsBackWhole)
{
    EXPECT_TRUE(box->InPieces());
    EXPECT_FALSE(box->isUndoRedoEnabled());
    ExpectPiecesOfOneLine();
    EXPECT_EQ(Difference(box->Text(), LongText()), "");
    box->selectAll();
    box->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), LongText());

    // A new font: cut again for it, the caret where it was in the text (a
    // new width does the same, once the size holds still).
    QTextCursor caret(box->document());
    caret.setPosition(FirstCut() + 3);
    box->setTextCursor(caret);
    const int offset = PiecesOffset(box->document(), caret.position());
    const int pieces = box->document()->blockCount();
    QFont larger = box->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    box->setFont(larger);
    EXPECT_GT(box->document()->blockCount(), pieces);
    EXPECT_EQ(Difference(box->Text(), LongText()), "");
    ExpectPiecesOfOneLine();
    EXPECT_EQ(PiecesOffset(box->document(), box->textCursor().position()), offset);

    // Short again: whole paragraphs and undo, as in any edit.
    box->selectAll();
    QTest::keyClick(box.get(), Qt::Key_Delete);
    QTest::keyClicks(box.get(), "41 42");
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->InPieces());
    EXPECT_TRUE(box->isUndoRedoEnabled());
    EXPECT_EQ(box->document()->blockCount(), 1);
    EXPECT_EQ(box->Text(), QStringLiteral("41 42"));
}

// At a cut, with the caret on either side of it, each edit leaves the text
// a plain edit holding the text whole is left with.
TEST_F(SendBoxTest, EditsAtACutDoWhatTheyDoInAPlainEdit)
{
    struct Edit {
        const char* name;
        std::function<void(QPlainTextEdit*)> apply;
        int selectFrom = 0, selectTo = 0; // a selection first, from and to the cut (or the start)
    };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](QPlainTextEdit* e) { QTest::keyClick(e, k, m); };
    };
    auto paste = [](const QString& text) {
        return [text](QPlainTextEdit* e) {
            QApplication::clipboard()->setText(text);
            e->paste();
        };
    };
    const Edit edits[] = {
        {"Backspace", key(Qt::Key_Backspace)},
        {"Delete", key(Qt::Key_Delete)},
        {"Ctrl+Backspace", key(Qt::Key_Backspace, Qt::ControlModifier)},
        {"Ctrl+Delete", key(Qt::Key_Delete, Qt::ControlModifier)},
        {"Shift+Backspace", key(Qt::Key_Backspace, Qt::ShiftModifier)},
        {"Enter", key(Qt::Key_Return)},
        {"a character", key(Qt::Key_X)},
        {"a selection over pieces, typed over", key(Qt::Key_Y), -5, 300},
        {"a selection into the paragraph before, deleted", key(Qt::Key_Backspace), -100, 10},
        {"a selection into the paragraph after, cut", [](QPlainTextEdit* e) { e->cut(); }, 3,
         SendBox::kLongestWhole + 1000},
        {"a paste of lines", paste(QStringLiteral("one\r\ntwo\nthree"))},
        {"a paste of a long line", paste(QString(SendBox::kLongestWhole + 10, QLatin1Char('C')) + "\nD")},
        {"a paste over a selection", paste(QStringLiteral("E\nF")), -3, 200},
    };
    box->setFocus();
    for (const Edit& edit : edits) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::string(edit.name) + (before ? ", caret before the cut" : ", caret after it"));
            box->SetText(LongText());
            QTextCursor caret(box->document());
            caret.setPosition(FirstCut() - (before ? 1 : 0));
            box->setTextCursor(caret);
            const int offset = PiecesOffset(box->document(), FirstCut());

            QPlainTextEdit plain;
            plain.setFont(box->font());
            plain.resize(box->size());
            plain.setPlainText(LongText());
            QTextCursor plainCaret(plain.document());
            plainCaret.setPosition(offset);
            plain.setTextCursor(plainCaret);

            if (edit.selectFrom != edit.selectTo) {
                const int from = std::max(0, offset + edit.selectFrom), to = offset + edit.selectTo;
                caret.setPosition(PiecesPosition(box->document(), from));
                caret.setPosition(PiecesPosition(box->document(), to), QTextCursor::KeepAnchor);
                box->setTextCursor(caret);
                plainCaret.setPosition(from);
                plainCaret.setPosition(to, QTextCursor::KeepAnchor);
                plain.setTextCursor(plainCaret);
            }
            edit.apply(box.get());
            const QString clipboard = QApplication::clipboard()->text();
            edit.apply(&plain);
            QCoreApplication::processEvents();
            EXPECT_EQ(Difference(box->Text(), plain.toPlainText()), "");
            EXPECT_EQ(QApplication::clipboard()->text(), clipboard) << "what a cut took";
        }
    }
}

} // namespace
