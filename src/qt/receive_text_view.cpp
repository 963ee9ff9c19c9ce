#include "qt/receive_text_view.h"

#include "qt/find_bar.h"
#include "qt/paragraph_pieces.h"

#include "platform/shown_text.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>
#include <utility>
#include <vector>

namespace
{

// A window being dragged to a new size resizes the view many times a second.
constexpr int kRewrapAfterMs = 150;
// About a frame of the screen: text waits no longer to go in.
constexpr int kApplyAfterMs = 15;
// Nor is more than this waiting: a flood that outruns the screen goes in in
// steps of this size.
constexpr qsizetype kPendingLimit = 256 * 1024;

// A scroll bar that paints again only when what it shows changes: a line
// more in a view of thousands moves neither its handle nor its arrows, and
// painting it would also paint the frame and the dialog beneath it. A range
// and a value often change one after the other (the range grows, the view
// follows to the end), so the look is compared once both are in.
class QuietScrollBar : public QScrollBar
{
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderRangeChange && change != SliderValueChange) return QScrollBar::sliderChange(change);
        if (m_checking) return;
        m_checking = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_checking = false;
                if (Shown() != m_painted) update();
            },
            Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent* event) override
    {
        m_painted = Shown();
        QScrollBar::paintEvent(event);
    }

  private:
    struct Look {
        QRect handle;
        bool atMinimum = false, atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look Shown() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }
    Look m_painted;
    bool m_checking = false;
};

} // namespace

ReceiveTextView::ReceiveTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    // Received data is shown character by character, as a terminal shows
    // it: no kerning, no ligatures. Family and size still come from the dialog.
    QFont unshaped;
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    unshaped.setKerning(false);
    setFont(unshaped);
    setUndoRedoEnabled(false); // insertions keep no undo record
    setTabChangesFocus(true);
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    // Always there, so the text's width, and with it where lines wrap, does
    // not change as the view fills.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Words wrap at the view's width; a word longer than a line breaks anywhere.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // The document tells the edit's extent before the layout sees it, and
    // that it is done after: only then are the touched pieces laid out.
    QTextDocument* doc = document();
    connect(doc, &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        if (m_ownEdit) return;
        m_editFrom = from;
        m_editEnd = from + added;
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (m_editFrom < 0) return;
        const int from = m_editFrom, end = m_editEnd;
        m_editFrom = m_editEnd = -1;
        // Up to the piece that holds the first character after the edit: a
        // break put in splits a piece, and the part after it may be kept as
        // a new block with no count of its own yet.
        QTextDocument* d = document();
        const QTextBlock first = d->findBlock(from);
        const QTextBlock last = d->findBlock(end);
        Recount(first.isValid() ? first : d->lastBlock(), last.isValid() ? last : d->lastBlock());
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ReceiveTextView::OnScrolled);
    m_rewrapSoon.setSingleShot(true);
    m_rewrapSoon.setInterval(kRewrapAfterMs);
    connect(&m_rewrapSoon, &QTimer::timeout, this, &ReceiveTextView::Rewrap);
    m_applySoon.setSingleShot(true);
    m_applySoon.setInterval(kApplyAfterMs);
    connect(&m_applySoon, &QTimer::timeout, this, &ReceiveTextView::ApplyPending);
}

void ReceiveTextView::InsertAtStart(const QString& text)
{
    ApplyPending();
    Insert(End::Start, text);
}

void ReceiveTextView::AppendAtEnd(const QString& text)
{
    ApplyPending();
    Insert(End::Finish, text);
}

void ReceiveTextView::AppendSoon(const QString& text)
{
    m_pending += text;
    // Laid out in one go, a large insertion would need as much again many
    // times over for a moment; past this much it goes in at once.
    if (m_pending.size() >= kPendingLimit) return ApplyPending();
    if (!m_applySoon.isActive()) m_applySoon.start();
}

void ReceiveTextView::ApplyPending()
{
    m_applySoon.stop();
    if (m_pending.isEmpty()) return;
    const QString text = std::move(m_pending);
    m_pending.clear();
    Insert(End::Finish, text);
}

void ReceiveTextView::Insert(End end, const QString& text)
{
    QScrollBar* bar = verticalScrollBar();
    const int linesBefore = document()->lineCount();
    int placeBefore = bar->value();
    m_positioning = true;
    QTextCursor cursor(document());
    cursor.movePosition(end == End::Start ? QTextCursor::Start : QTextCursor::End);
    const QTextBlock joined = cursor.block();
    {
        // The layout would have the whole view painted again for an edit of
        // more than one block; only what changed in sight is painted below.
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        QSignalBlocker quiet(layout);
        InsertCut(cursor, text);
        placeBefore = std::max(0, placeBefore - DropOldest());
        quiet.unblock();
        emit layout->documentSizeChanged(layout->documentSize());
    }
    // As replacing an empty selection leaves it: the caret after the text. A
    // caret at the end moved on with the insertion by itself; setting it again
    // would only lay out and repaint its line once more.
    if (cursor.isNull()) cursor = QTextCursor(document());
    const QTextCursor caret = textCursor();
    if (caret.hasSelection() || caret.position() != cursor.position()) setTextCursor(cursor);
    if (!m_away)
        bar->setValue(end == End::Start ? 0 : bar->maximum());
    else if (end == End::Start && placeBefore > 0)
        bar->setValue(placeBefore + document()->lineCount() - linesBefore); // the same lines stay in sight
    else
        bar->setValue(placeBefore);
    RepaintFrom(end == End::Start ? document()->firstBlock() : joined);
    m_positioning = false;
}

QString ReceiveTextView::DroppedMarker()
{
    return QString::fromUtf8(kDroppedMarkerUtf8.data(), qsizetype(kDroppedMarkerUtf8.size()));
}

int ReceiveTextView::DropOldest()
{
    QTextDocument* doc = document();
    if (doc->characterCount() <= m_keptCharacters && doc->blockCount() <= m_keptPieces) return 0;
    // Whole pieces up to the one that holds the first character kept, or the
    // first piece kept, whichever drops more. A quarter at a time: a drop
    // rewrites the document's tables, which is not to be done at every insertion.
    const QTextBlock byCharacters = doc->findBlock(doc->characterCount() - m_keptCharacters / 4 * 3);
    const QTextBlock byPieces = doc->findBlockByNumber(doc->blockCount() - m_keptPieces / 4 * 3);
    const QTextBlock firstKept =
        byCharacters.isValid() && byPieces.isValid()
            ? (byCharacters.blockNumber() > byPieces.blockNumber() ? byCharacters : byPieces)
            : (byCharacters.isValid() ? byCharacters : byPieces);
    if (!firstKept.isValid() || firstKept == doc->firstBlock()) return 0;
    const int linesBefore = doc->lineCount();
    m_ownEdit = true;
    QTextCursor cut(doc);
    cut.beginEditBlock();
    cut.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.insertText(DroppedMarker());
    cut.insertBlock();
    // What follows begins a paragraph now, whatever it continued before.
    MarkContinued(cut.block(), false);
    MarkContinued(doc->firstBlock(), false);
    doc->firstBlock().setLineCount(1);
    cut.endEditBlock();
    m_ownEdit = false;
#ifdef __GLIBC__
    // What went is megabytes in a few large blocks of the heap; without this
    // the allocator keeps the pages, and a stream that never stops would
    // make the process look ever larger to the system.
    malloc_trim(0);
#endif
    return std::max(0, linesBefore - doc->lineCount());
}

// Lines above the edit stay as they are (scrolling moved them already).
void ReceiveTextView::RepaintFrom(const QTextBlock& block)
{
    QTextBlock shown = firstVisibleBlock();
    if (!shown.isValid() || !block.isValid() || block.blockNumber() <= shown.blockNumber()) {
        viewport()->update();
        return;
    }
    qreal top = blockBoundingGeometry(shown).translated(contentOffset()).top();
    const int height = viewport()->height();
    for (; shown.isValid() && shown != block && top < height; shown = shown.next())
        top += blockBoundingRect(shown).height();
    if (top < height) viewport()->update(0, int(top), viewport()->width(), height - int(top));
}

// Every paragraph is cut before it goes in, so the text goes in with one
// insertion and is not looked at again. At the end, the piece the text joins
// (at most a line) is taken out and goes in again at the head of the text; at
// the start, the paragraph that joins the text there is cut in place once it
// is whole.
void ReceiveTextView::InsertCut(QTextCursor& cursor, const QString& text)
{
    MeasureLineWidth(); // before the text goes in: the first piece is short then
    const bool atStart = cursor.position() == 0 && !document()->isEmpty();
    const QString joinedPiece = atStart ? QString() : cursor.block().text().left(cursor.positionInBlock());
    const LaidPieces laid = LayPieces(joinedPiece + text, m_wrapPoints, [atStart](int, bool last, QStringView) {
        return !(atStart && last); // not the one that joins the text at the start
    });

    m_ownEdit = true;
    cursor.beginEditBlock();
    if (!joinedPiece.isEmpty()) {
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    InsertPieces(cursor, laid);
    if (atStart) CutInPlace(cursor.block());
    cursor.endEditBlock();
    m_ownEdit = false;
}

void ReceiveTextView::SetText(const QString& text)
{
    m_pending.clear(); // it would be replaced with the rest
    m_applySoon.stop();
    m_positioning = true;
    setPlainText(QString());
    if (!text.isEmpty()) {
        QTextCursor cursor(document());
        InsertCut(cursor, text);
        setTextCursor(QTextCursor(document()));
    }
    m_away = false;
    verticalScrollBar()->setValue(0);
    m_positioning = false;
}

void ReceiveTextView::CutInPlace(const QTextBlock& block)
{
    CutBlock(document(), block, m_wrapPoints.Cuts(block.text()));
}

// The width the layout gives a line, from a piece it lays out: the first one
// is at most a line long, so that costs next to nothing.
void ReceiveTextView::MeasureLineWidth()
{
    if (m_wrapPoints.HasLineWidth() && m_lineWidthFor == viewport()->width()) return;
    m_lineWidthFor = viewport()->width();
    m_wrapPoints.SetTextOption(document()->defaultTextOption());
    if (const qreal width = LaidLineWidth(document()); width > 0) m_wrapPoints.SetLineWidth(width);
}

void ReceiveTextView::Recount(QTextBlock block, const QTextBlock& last) const
{
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (; block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the piece out if it is not yet
        const QTextLayout* lines = block.layout();
        block.setLineCount(std::max(1, lines ? lines->lineCount() : 0));
        if (block == last) break;
    }
}

int ReceiveTextView::LineCount() const
{
    const_cast<ReceiveTextView*>(this)->ApplyPending();
    if (m_rewrapSoon.isActive()) const_cast<ReceiveTextView*>(this)->Rewrap();
    return std::max(1, document()->lineCount());
}

QString ReceiveTextView::Text() const
{
    const_cast<ReceiveTextView*>(this)->ApplyPending();
    return TextBetween(0, document()->characterCount());
}

QString ReceiveTextView::TextBetween(int from, int to) const
{
    return PiecesText(document(), from, to);
}

int ReceiveTextView::TrueOffset(int position) const
{
    return PiecesOffset(document(), position);
}

int ReceiveTextView::PositionOf(int offset) const
{
    return PiecesPosition(document(), offset);
}

void ReceiveTextView::Rewrap()
{
    m_rewrapSoon.stop();
    const int width = viewport()->width();
    if (width == m_wrapWidth) return;
    m_wrapWidth = width;
    if (document()->isEmpty() && m_pending.isEmpty()) return;
    const QString text = Text();
    const int caret = TrueOffset(textCursor().position());
    const bool away = m_away;
    const int place = verticalScrollBar()->value();
    SetText(text);
    m_positioning = true;
    QTextCursor cursor(document());
    cursor.setPosition(PositionOf(caret));
    setTextCursor(cursor);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(away ? std::min(place, bar->maximum()) : bar->maximum());
    m_away = away;
    m_positioning = false;
}

void ReceiveTextView::OnScrolled(int value)
{
    if (!m_positioning) m_away = value < verticalScrollBar()->maximum();
}

void ReceiveTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    if (m_findBar && m_findBar->isVisible()) m_findBar->Place();
    if (event->oldSize().width() != event->size().width()) m_rewrapSoon.start();
}

void ReceiveTextView::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_wrapPoints.SetFont(document()->defaultFont());
        m_wrapPoints.SetTextOption(document()->defaultTextOption());
        m_wrapWidth = -1;
        Rewrap();
    }
}

void ReceiveTextView::keyPressEvent(QKeyEvent* event)
{
    ApplyPending();
    // A cut is no character: the delete keys, with or without Ctrl or Shift,
    // act on the pieces around the caret joined into the paragraph they are.
    const bool back = event->key() == Qt::Key_Backspace, forward = event->key() == Qt::Key_Delete;
    if ((back || forward) && !textCursor().hasSelection()) JoinPiecesAtCaret(this, back);
    QPlainTextEdit::keyPressEvent(event);
}

// Whatever the user does in the view acts on all the text it was given.
void ReceiveTextView::inputMethodEvent(QInputMethodEvent* event)
{
    ApplyPending();
    QPlainTextEdit::inputMethodEvent(event);
}

void ReceiveTextView::mousePressEvent(QMouseEvent* event)
{
    ApplyPending();
    QPlainTextEdit::mousePressEvent(event);
}

void ReceiveTextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    ApplyPending();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void ReceiveTextView::wheelEvent(QWheelEvent* event)
{
    ApplyPending();
    if (event->modifiers().testFlag(Qt::ControlModifier) && onCtrlWheel) {
        const int delta = event->angleDelta().y();
        if (delta != 0) onCtrlWheel(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void ReceiveTextView::ShowFindBar()
{
    if (!m_findBar)
        m_findBar = new FindBar(this, [this](const QString& needle, int step) { return Find(needle, step); });
    m_findBar->Open();
}

std::pair<int, int> ReceiveTextView::Find(const QString& needle, int step)
{
    const QString text = Text();
    const auto utf16 = [](const QString& s) {
        return std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
    };
    const std::vector<size_t> starts = FindIgnoringCase(utf16(text), utf16(needle));
    if (starts.empty()) return {0, 0};
    const size_t index = PickMatch(starts, size_t(TrueOffset(textCursor().selectionStart())), step);
    QTextCursor match(document());
    match.setPosition(PositionOf(int(starts[index])));
    match.setPosition(PositionOf(int(starts[index] + size_t(needle.size()))), QTextCursor::KeepAnchor);
    setTextCursor(match);
    ensureCursorVisible();
    return {int(index) + 1, int(starts.size())};
}

void ReceiveTextView::SetZoom(int steps)
{
    if (m_basePoints <= 0) m_basePoints = font().pointSizeF();
    QFont zoomed = font();
    zoomed.setPointSizeF(std::max<qreal>(4, m_basePoints + steps));
    setFont(zoomed);
}

QMimeData* ReceiveTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}
