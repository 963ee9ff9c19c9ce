// Paragraphs kept in pieces. A text layout lays out and draws a paragraph
// whole, so a paragraph of a megabyte costs seconds at every change; the
// receive view and the send box keep long paragraphs cut into pieces where
// they wrap anyway (WrapPoints), each piece a block of the document, and
// mark the pieces after a cut as continuations. A continuation's break is no
// part of the text: reading, copying and the delete keys treat the pieces as
// the one paragraph they are.
#pragma once

#include "qt/wrap_points.h"

#include <QString>
#include <QTextBlock>

#include <vector>

class QPlainTextEdit;
class QTextCursor;
class QTextDocument;

// A piece that continues the paragraph before it carries this as its user
// data. Not the user state: where an edit joins two blocks, the joined block
// takes the user state of the second, but keeps the user data of the first,
// which is the one whose start it has; a block split off by an edit starts
// with no user data, as a new paragraph.
class ContinuedPiece : public QTextBlockUserData
{
};

inline bool ContinuesParagraph(const QTextBlock& block)
{
    return block.isValid() && dynamic_cast<ContinuedPiece*>(block.userData()) != nullptr;
}
void MarkContinued(QTextBlock block, bool continues);

// The text from `from` to `to` (document positions), line breaks as '\n',
// cuts left out.
QString PiecesText(const QTextDocument* doc, int from, int to);
// The document position of an offset into PiecesText(doc, 0, end), and back.
int PiecesPosition(const QTextDocument* doc, int offset);
int PiecesOffset(const QTextDocument* doc, int position);

// A text laid out for insertion: its paragraphs cut, the breaks as
// paragraph separators, and for each break whether it is a cut.
struct LaidPieces {
    QString text;
    std::vector<bool> continues;
};
// Cuts each paragraph of `text` (breaks are '\n') for which
// cut(index, last, paragraph) holds, where `wrap` says it wraps.
template <typename CutThis>
LaidPieces LayPieces(const QString& text, WrapPoints& wrap, CutThis cut);
// Inserts laid pieces at the cursor and marks the blocks that follow each
// break; the cursor ends after them.
void InsertPieces(QTextCursor& cursor, const LaidPieces& laid);
// Cuts a block in place at the offsets given.
void CutBlock(QTextDocument* doc, QTextBlock block, const std::vector<int>& cuts);

// The width a line of the edit's layout has now, from its first block (an
// edit is measured while that block is short, or empty); 0 if not known.
qreal LaidLineWidth(QTextDocument* doc);

// Before a delete key: joins the piece at the caret with the pieces of its
// paragraph before it (or after it), a word to delete may span cuts.
void JoinPiecesAtCaret(QPlainTextEdit* edit, bool back);

template <typename CutThis>
LaidPieces LayPieces(const QString& text, WrapPoints& wrap, CutThis cut)
{
    LaidPieces laid;
    laid.text.reserve(text.size() + text.size() / 32);
    qsizetype start = 0;
    for (int index = 0;; ++index) {
        qsizetype stop = text.indexOf(QLatin1Char('\n'), start);
        const bool last = stop < 0;
        if (last) stop = text.size();
        const QStringView paragraph = QStringView(text).mid(start, stop - start);
        int done = 0;
        if (cut(index, last, paragraph))
            for (const int at : wrap.Cuts(paragraph)) {
                laid.text += paragraph.mid(done, at - done);
                laid.text += QChar::ParagraphSeparator;
                laid.continues.push_back(true);
                done = at;
            }
        laid.text += paragraph.mid(done);
        if (last) break;
        laid.text += QChar::ParagraphSeparator;
        laid.continues.push_back(false);
        start = stop + 1;
    }
    return laid;
}
