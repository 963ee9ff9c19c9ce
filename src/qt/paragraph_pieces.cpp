/*
 * Keeps a document whose long paragraphs are split over several blocks readable as plain text, and
 * makes or removes those splits. InsertPieces and CutBlock mark new blocks through MarkContinued;
 * the reading functions and JoinPiecesAtCaret use the marks to tell a cut from a real line break.
 * A cut takes one document position but no character of the text, so positions and offsets drift
 * apart by one per cut.
 */
#include "qt/paragraph_pieces.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

void MarkContinued(QTextBlock block, bool continues)
{
    if (continues != ContinuesParagraph(block)) block.setUserData(continues ? new ContinuedPiece : nullptr);
}

// Blocks "abc", "de" (a continuation) and "f" start at 0, 4 and 7; the range 0 to 8 gives "abcde",
// a newline and "f".
QString PiecesText(const QTextDocument* doc, int from, int to)
{
    QString text;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = std::max(from, block.position());
        if (start > from && !ContinuesParagraph(block)) text += QLatin1Char('\n');
        // length() counts the block's separator too, hence the minus one.
        const int stop = std::min(to, block.position() + block.length() - 1);
        if (stop > start) text += block.text().mid(start - block.position(), stop - start);
    }
    return text;
}

int PiecesOffset(const QTextDocument* doc, int position)
{
    return int(PiecesText(doc, 0, position).size());
}

int PiecesPosition(const QTextDocument* doc, int offset)
{
    // Walks the pieces: a continuation's break has no place in the text.
    int seen = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        if (block != doc->firstBlock() && !ContinuesParagraph(block)) ++seen;
        const int length = block.length() - 1;
        // With those blocks offset 6 gives position 7, while offset 3, right at the cut, gives 3:
        // the end of the earlier piece, not the start of the next.
        if (offset <= seen + length) return block.position() + std::max(0, offset - seen);
        seen += length;
    }
    return doc->characterCount() - 1;
}

void InsertPieces(QTextCursor& cursor, const LaidPieces& laid)
{
    const int from = cursor.position();
    cursor.insertText(laid.text);
    QTextBlock block = cursor.document()->findBlock(from);
    // The block the text went into keeps its own mark; the first flag belongs to the block after
    // it.
    for (const bool continues : laid.continues) {
        block = block.next();
        MarkContinued(block, continues);
        if (block.lineCount() != 1) block.setLineCount(1);
    }
}

// The offsets count from the block's start and must ascend.
void CutBlock(QTextDocument* doc, QTextBlock block, const std::vector<int>& cuts)
{
    // From the last line up, so the earlier starts stay where they are.
    QTextCursor cut(doc);
    const int base = block.position();
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        cut.setPosition(base + *it);
        cut.insertBlock();
        MarkContinued(cut.block(), true);
        cut.block().setLineCount(1);
    }
    block.setLineCount(1);
}

qreal LaidLineWidth(QTextDocument* doc)
{
    const QTextBlock first = doc->firstBlock();
    // Called for its side effect: it lays the block out, so there is a line to measure.
    doc->documentLayout()->blockBoundingRect(first);
    const QTextLayout* lines = first.layout();
    return lines && lines->lineCount() > 0 ? lines->lineAt(0).width() : 0;
}

void JoinPiecesAtCaret(QPlainTextEdit* edit, bool back)
{
    // Bounds the work of one key press in a very long paragraph.
    constexpr int kJoinPieces = 64;
    QTextCursor caret = edit->textCursor();
    const QTextBlock at = caret.block();
    QTextBlock first = at, last = at;
    for (int n = 0; back && n < kJoinPieces && ContinuesParagraph(first); ++n)
        first = first.previous();
    for (int n = 0; !back && n < kJoinPieces && ContinuesParagraph(last.next()); ++n)
        last = last.next();
    if (first == last) return;
    // Each break removed before the caret shifts it by one; joining forwards removes none there.
    const int position = caret.position() - (at.blockNumber() - first.blockNumber());
    // An edit like the user's: the joined piece is laid out again afterwards.
    QTextCursor join(edit->document());
    join.beginEditBlock();
    for (QTextBlock b = last; b != first;) {
        // Fetched before the deletion merges b into it.
        const QTextBlock before = b.previous();
        join.setPosition(b.position());
        join.deletePreviousChar();
        b = before;
    }
    join.endEditBlock();
    caret.setPosition(position);
    edit->setTextCursor(caret);
}
