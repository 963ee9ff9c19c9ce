// The receive view: plain text, editable by the user, whose line count is
// the lines as shown (every paragraph word-wrapped at the view's width).
//
// Cost per insertion must not grow with what the view holds, also when frames
// run on in one paragraph for megabytes. A text layout lays out a paragraph
// whole, so no paragraph is kept longer than one shown line: the view cuts
// each paragraph an insertion touched at the points where it wraps anyway,
// and marks the pieces after a cut as continuations. A continuation's break
// is not part of the text: the view's text, a copy and the delete keys treat
// the pieces as the one paragraph they are. Only what is visible is painted
// (QPlainTextEdit), and each piece's line count is kept in the document's
// block tree, which sums it up, so the count is a look-up.
//
// Cuts are found by a layout of each paragraph as it goes in (WrapPoints):
// its lines only, nothing drawn. Insertions at the end made while a
// delivered batch is handled wait up to a frame of the screen and go in
// together, so a flood costs one insertion per frame, not one per batch;
// anything that looks at or edits the view applies them first.
//
// The view keeps at most kKeptCharacters of text in at most kKeptPieces
// pieces (shown lines), as a terminal bounds its scrollback: past either, the
// oldest quarter goes (whole pieces, from the start) and a marker line in its
// place says so. Both bounds count, since a piece costs the document far more
// than a character: so the view's memory stays flat whatever it is fed.
//
// The view follows the data: after an insertion at the end it shows the end,
// after one at the start the start, unless the user has scrolled away to
// read; then the lines the user reads stay where they are.
#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include "platform/shown_text.h"
#include "qt/wrap_points.h"

#include <functional>
#include <utility>
#include <vector>

class FindBar;

class ReceiveTextView : public QPlainTextEdit
{
    Q_OBJECT

  public:
    explicit ReceiveTextView(QWidget* parent);

    static constexpr int kKeptCharacters = kKeptViewCharacters;
    static constexpr int kKeptPieces = kKeptViewLines;
    // The line that stands for the text dropped.
    static QString DroppedMarker();
    // Smaller bounds, for tests.
    void SetKeptCharacters(int count) { m_keptCharacters = count; }
    void SetKeptPieces(int count) { m_keptPieces = count; }

    // Line breaks are '\n'. The caret ends after the inserted text.
    void InsertAtStart(const QString& text);
    void AppendAtEnd(const QString& text);
    // As AppendAtEnd, but the text may wait a little for more to go in with it.
    void AppendSoon(const QString& text);
    // What waits goes in now.
    void ApplyPending();
    // Replaces everything; the view shows the start and follows again.
    void SetText(const QString& text);
    // The text as it was put in and edited: wrap points are no line breaks.
    QString Text() const;

    // Wrapped lines included; 1 for an empty view.
    int LineCount() const;

    // The search bar, opened with its field focused.
    void ShowFindBar();
    FindBar* Bar() const { return m_findBar; }
    // Selects a match of `needle` in the text as shown (any case), across
    // cuts: at the selection's start (step 0), after it (1) or before it
    // (-1), round the end; its number from 1 and the number of matches.
    std::pair<int, int> Find(const QString& needle, int step);
    // The font `steps` points larger (smaller below 0) than the dialog's.
    void SetZoom(int steps);
    // A turn of the wheel with Ctrl held: +1 away from the user, -1 towards.
    std::function<void(int)> onCtrlWheel;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

  private:
    enum class End { Start, Finish };
    void Insert(End end, const QString& text);
    // Drops the oldest text down to 3/4 of the bounds once the view holds more
    // than a bound; returns the lines that went.
    int DropOldest();
    // Has the view painted again from `block` down.
    void RepaintFrom(const QTextBlock& block);
    // Cuts one paragraph's piece where it wraps, or at the offsets given.
    void CutInPlace(const QTextBlock& block);
    void MeasureLineWidth();
    // Inserts and cuts text at the cursor, as one edit of the view's own.
    void InsertCut(QTextCursor& cursor, const QString& text);
    // Lays out the pieces from `block` to `last` and keeps their counts.
    void Recount(QTextBlock block, const QTextBlock& last) const;
    // Cuts everything again for a new width or font. While a window is being
    // resized this waits until the size holds still, unless the count is asked for.
    void Rewrap();
    // The text from `from` to `to` (document positions), wrap points left out.
    QString TextBetween(int from, int to) const;
    // A document position as an offset into Text(), and back.
    int TrueOffset(int position) const;
    int PositionOf(int offset) const;
    void OnScrolled(int value);

    // Where the edit being applied lies, from contentsChange until the
    // layout has taken it in (contentsChanged).
    int m_editFrom = -1;
    int m_editEnd = -1;
    int m_wrapWidth = -1;
    QTimer m_rewrapSoon;
    WrapPoints m_wrapPoints;
    int m_lineWidthFor = -1; // the viewport's width when the line width was measured
    // Text for the end that waits to go in, and when it goes in at the latest.
    QString m_pending;
    QTimer m_applySoon;
    // The view is applying an edit of its own: its pieces are cut and counted already.
    bool m_ownEdit = false;
    int m_keptCharacters = kKeptCharacters;
    int m_keptPieces = kKeptPieces;
    // The user has scrolled to a place other than the end.
    bool m_away = false;
    // The view itself is moving the scroll bar or the text.
    bool m_positioning = false;
    FindBar* m_findBar = nullptr;
    qreal m_basePoints = 0; // the dialog's font size, before any zoom
};
