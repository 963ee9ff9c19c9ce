// The receive view: plain text, editable by the user, whose line count is
// the lines as shown (every paragraph word-wrapped at the view's width).
//
// Each paragraph's number of lines is kept in the document's block tree
// (QTextBlock::setLineCount), which sums it up as it goes, so the count costs
// a look-up, not a walk over the text. The numbers are brought up to date for
// what an edit touched as soon as the edit is laid out, and for everything
// once more after a change of width or font.
#pragma once

#include <QTextBlock>
#include <QTextEdit>

class ReceiveTextView : public QTextEdit
{
    Q_OBJECT

  public:
    explicit ReceiveTextView(QWidget* parent);

    // Wrapped lines included; 1 for an empty view.
    int LineCount() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Lays out the paragraphs from `block` to `last` and keeps their counts.
    void Recount(QTextBlock block, const QTextBlock& last) const;

    // Where the edit being applied lies, from contentsChange until the
    // layout has taken it in (contentsChanged).
    int m_editFrom = -1;
    int m_editEnd = -1;
    // Every paragraph may have changed its lines (new width or font).
    mutable bool m_allStale = true;
};
