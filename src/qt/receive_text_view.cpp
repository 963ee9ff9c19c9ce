#include "qt/receive_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

ReceiveTextView::ReceiveTextView(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setUndoRedoEnabled(false); // insertions keep no undo record
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Words wrap at the view's width; a word longer than a line breaks anywhere.
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // The document tells the edit's extent before the layout sees it, and
    // that it is done after: only then are the touched paragraphs laid out.
    QTextDocument* doc = document();
    connect(doc, &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        m_editFrom = from;
        m_editEnd = from + added;
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (m_editFrom < 0) return;
        const int from = m_editFrom, end = m_editEnd;
        m_editFrom = m_editEnd = -1;
        if (m_allStale) return; // the next count does everything anyway
        // Up to the paragraph that holds the first character after the edit:
        // a break put in splits a paragraph, and the part after it may be
        // kept as a new block with no count of its own yet.
        QTextDocument* d = document();
        const QTextBlock first = d->findBlock(from);
        const QTextBlock last = d->findBlock(end);
        Recount(first.isValid() ? first : d->lastBlock(), last.isValid() ? last : d->lastBlock());
    });
}

void ReceiveTextView::Recount(QTextBlock block, const QTextBlock& last) const
{
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (; block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the paragraph out if it is not yet
        const QTextLayout* lines = block.layout();
        block.setLineCount(std::max(1, lines ? lines->lineCount() : 0));
        if (block == last) break;
    }
}

int ReceiveTextView::LineCount() const
{
    if (m_allStale) {
        // Cleared first: a width change that this layout causes (a scroll
        // bar coming or going) marks everything again for the next count.
        m_allStale = false;
        Recount(document()->firstBlock(), document()->lastBlock());
    }
    return std::max(1, document()->lineCount());
}

void ReceiveTextView::resizeEvent(QResizeEvent* event)
{
    if (event->oldSize().width() != event->size().width()) m_allStale = true;
    QTextEdit::resizeEvent(event);
}

void ReceiveTextView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        m_allStale = true;
    QTextEdit::changeEvent(event);
}
