#include "qt/send_box.h"

#include "qt/paragraph_pieces.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace
{

// A window being dragged to a new size resizes the box many times a second.
constexpr int kRewrapAfterMs = 150;

bool TooLong(QStringView paragraph)
{
    return paragraph.size() > SendBox::kLongestWhole;
}

// Text with line breaks '\n' as a plain edit's toPlainText() gives it.
QString PlainForm(QString text)
{
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0xFDD0: // the start and the end of a frame
        case 0xFDD1:
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return text;
}

// Line breaks as a text cursor makes them of a paste: CR LF, CR and LF each one '\n'.
QString PastedParagraphs(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool HasLongParagraph(const QString& text)
{
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype stop = text.indexOf(QLatin1Char('\n'), start);
        if (stop < 0) stop = text.size();
        if (stop - start > SendBox::kLongestWhole) return true;
        start = stop + 1;
    }
    return false;
}

} // namespace

SendBox::SendBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Where the user's edits fall, to look at once the edit is done.
    connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (m_ownEdit) return;
        const bool waiting = m_editFrom >= 0;
        m_editFrom = waiting ? std::min(m_editFrom, from) : from;
        m_editEnd = std::max(waiting ? m_editEnd : 0, from + added);
        if (!waiting) QMetaObject::invokeMethod(this, &SendBox::Tidy, Qt::QueuedConnection);
    });
    m_rewrapSoon.setSingleShot(true);
    m_rewrapSoon.setInterval(kRewrapAfterMs);
    connect(&m_rewrapSoon, &QTimer::timeout, this, &SendBox::Rewrap);
}

void SendBox::SetText(const QString& text)
{
    m_rewrapSoon.stop();
    m_editFrom = m_editEnd = -1;
    m_ownEdit = true;
    if (!HasLongParagraph(text)) {
        SetInPieces(false);
        setPlainText(text);
    } else {
        SetInPieces(true);
        setPlainText(QString());
        MeasureLineWidth(); // on the empty block: that costs next to nothing
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        InsertPieces(cursor, LayPieces(text, m_wrapPoints, [](int, bool, QStringView p) { return TooLong(p); }));
        cursor.endEditBlock();
        setTextCursor(QTextCursor(document()));
        m_wrapWidth = viewport()->width();
    }
    m_ownEdit = false;
}

QString SendBox::Text() const
{
    if (!m_inPieces) return toPlainText();
    return PlainForm(PiecesText(document(), 0, document()->characterCount()));
}

void SendBox::SetInPieces(bool inPieces)
{
    if (inPieces == m_inPieces) return;
    m_inPieces = inPieces;
    setUndoRedoEnabled(!inPieces);
}

void SendBox::MeasureLineWidth()
{
    // A box not shown yet has its size, but its viewport and the layout's
    // width follow only from the resize events the show sends: they are sent
    // now, so the pieces are cut once, for the width they are shown at.
    for (QWidget* w : {static_cast<QWidget*>(this), viewport()})
        if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
            QResizeEvent resize(w->size(), QSize());
            QCoreApplication::sendEvent(w, &resize);
        }
    if (m_wrapPoints.HasLineWidth() && m_lineWidthFor == viewport()->width()) return;
    m_lineWidthFor = viewport()->width();
    m_wrapPoints.SetFont(document()->defaultFont());
    m_wrapPoints.SetTextOption(document()->defaultTextOption());
    if (const qreal width = LaidLineWidth(document()); width > 0) m_wrapPoints.SetLineWidth(width);
}

void SendBox::InsertText(QTextCursor& cursor, const QString& text)
{
    SetInPieces(true); // before the edit: undo would keep it
    m_ownEdit = true;
    MeasureLineWidth();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int from = cursor.position();
    InsertPieces(cursor, LayPieces(text, m_wrapPoints, [](int, bool, QStringView p) { return TooLong(p); }));
    // Where the text joins what was there, the piece may be too long now:
    // the last one first, so the first one stays where it is.
    const QTextBlock first = document()->findBlock(from), last = cursor.block();
    if (TooLong(last.text())) CutBlock(document(), last, m_wrapPoints.Cuts(last.text()));
    if (first != last && TooLong(first.text())) CutBlock(document(), first, m_wrapPoints.Cuts(first.text()));
    cursor.endEditBlock();
    m_ownEdit = false;
}

void SendBox::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
    const QString text = PastedParagraphs(source->text());
    const int length = int(textCursor().block().length() + text.size());
    if (!m_inPieces && length <= kLongestWhole && !HasLongParagraph(text))
        return QPlainTextEdit::insertFromMimeData(source);
    QTextCursor cursor = textCursor();
    InsertText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* SendBox::createMimeDataFromSelection() const
{
    if (!m_inPieces) return QPlainTextEdit::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(PlainForm(PiecesText(document(), cursor.selectionStart(), cursor.selectionEnd())));
    return data;
}

void SendBox::keyPressEvent(QKeyEvent* event)
{
    // A cut is no character: the delete keys act on the pieces around the
    // caret joined into the paragraph they are.
    const bool back = event->key() == Qt::Key_Backspace, forward = event->key() == Qt::Key_Delete;
    if (m_inPieces && (back || forward) && !textCursor().hasSelection()) JoinPiecesAtCaret(this, back);
    QPlainTextEdit::keyPressEvent(event);
}

void SendBox::Tidy()
{
    if (m_editFrom < 0) return;
    const int from = m_editFrom, end = m_editEnd;
    m_editFrom = m_editEnd = -1;
    QTextDocument* doc = document();
    if (m_inPieces && doc->characterCount() <= kLongestWhole) {
        // Short again: whole paragraphs, and undo, as in any edit.
        const int caret = PiecesOffset(doc, textCursor().position());
        SetText(PiecesText(doc, 0, doc->characterCount()));
        QTextCursor cursor(doc);
        cursor.setPosition(std::min(caret, doc->characterCount() - 1));
        setTextCursor(cursor);
        return;
    }
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= end; block = block.next()) {
        if (!TooLong(block.text())) continue;
        SetInPieces(true);
        MeasureLineWidth();
        m_ownEdit = true;
        CutBlock(doc, block, m_wrapPoints.Cuts(block.text()));
        m_ownEdit = false;
    }
}

void SendBox::Rewrap()
{
    m_rewrapSoon.stop();
    const int width = viewport()->width();
    if (width == m_wrapWidth || !m_inPieces) return;
    m_wrapWidth = width;
    QTextDocument* doc = document();
    const int caret = PiecesOffset(doc, textCursor().position());
    const int place = verticalScrollBar()->value();
    SetText(PiecesText(doc, 0, doc->characterCount()));
    QTextCursor cursor(doc);
    cursor.setPosition(PiecesPosition(doc, caret));
    setTextCursor(cursor);
    verticalScrollBar()->setValue(std::min(place, verticalScrollBar()->maximum()));
}

void SendBox::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    if (m_inPieces && event->oldSize().width() != event->size().width()) m_rewrapSoon.start();
}

void SendBox::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_lineWidthFor = m_wrapWidth = -1;
        if (m_inPieces) Rewrap();
    }
}
