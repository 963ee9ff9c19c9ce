// The send box: plain text the user edits and sends, its lines wrapped at
// the box's width.
//
// A paragraph longer than kLongestWhole (a paste of hex without spaces, say)
// is kept in pieces cut where its lines wrap (paragraph_pieces.h): laid out
// whole, one line of a megabyte took seconds at the start, at every keystroke
// and at every paint of the caret. Pieces cost what is in sight. The box's
// text, what is saved and what is sent are the same either way.
//
// While the text holds pieces, undo and redo are off (they would bring a cut
// back as a line break); once the text is short again the pieces are joined
// and undo is on again.
#pragma once

#include "qt/wrap_points.h"

#include <QPlainTextEdit>
#include <QTimer>

class SendBox : public QPlainTextEdit
{
    Q_OBJECT

  public:
    explicit SendBox(QWidget* parent);

    static constexpr int kLongestWhole = 10000;

    // Replaces the text (line breaks '\n'); the caret at the start.
    void SetText(const QString& text);
    // The text as toPlainText() gives that of a plain edit.
    QString Text() const;
    // The text is held in pieces.
    bool InPieces() const { return m_inPieces; }

  protected:
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Inserts text at the cursor, as one edit, its long paragraphs in pieces.
    void InsertText(QTextCursor& cursor, const QString& text);
    void MeasureLineWidth();
    // After an edit of the user's: a piece grown too long is cut, a text
    // grown short is joined.
    void Tidy();
    // Cuts again for a new width or font, the caret kept.
    void Rewrap();
    void SetInPieces(bool inPieces);

    WrapPoints m_wrapPoints;
    int m_lineWidthFor = -1; // the viewport's width when the line width was measured
    int m_wrapWidth = -1;    // the viewport's width the pieces were cut for
    QTimer m_rewrapSoon;
    bool m_inPieces = false;
    bool m_ownEdit = false;
    int m_editFrom = -1, m_editEnd = -1; // the user's last edit, until tidied
};
