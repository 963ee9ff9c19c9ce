// Where a paragraph of the receive view wraps: its lines as Qt's own text
// layout breaks them at the view's line width, with the view's font and text
// option, found without drawing anything. The view cuts the paragraph there,
// so each piece it keeps is one shown line.
#pragma once

#include <QFont>
#include <QStringView>
#include <QTextLayout>
#include <QTextOption>

#include <vector>

class WrapPoints
{
  public:
    // Measures with this font and option (those of the view's document).
    void SetFont(const QFont& font);
    void SetTextOption(const QTextOption& option) { m_option = option; }
    // The line width in pixels, as the layout gives it.
    void SetLineWidth(qreal width) { m_lineWidth = width; }
    bool HasLineWidth() const { return m_lineWidth > 0; }

    // The offsets in `paragraph` where its second, third … shown line starts
    // (none when it fits on one, or before a line width is known).
    std::vector<int> Cuts(QStringView paragraph);

  private:
    // Where the second, third … line of `text` laid out whole starts.
    std::vector<int> LineStarts(QStringView text) const;

    QFont m_font;
    QTextOption m_option;
    qreal m_lineWidth = 0;
};
