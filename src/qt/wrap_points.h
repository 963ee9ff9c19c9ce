// Where a paragraph of the receive view wraps, found from the advances of its
// characters instead of a text layout: shaping every character that arrives
// would cost far more than receiving it, and most of it is never on screen.
//
// The view's font is set not to shape simple scripts (no kerning, no
// ligatures), so a line's width is the sum of its characters' advances, and
// the rule below is the text layout's own: a character fits while the line's
// advances, plus how far its ink reaches past its advance, stay within the
// line width; spaces hang at a line's end; a line breaks at the last line-break
// opportunity, or anywhere when a word is longer than a line; a control
// character takes no room. Characters whose width depends on their
// neighbours, their place or the font that happens to have them (tabs,
// combining marks, scripts that are always shaped, right-to-left text,
// private-use characters) are not measured here: for a paragraph holding
// one, the caller lays it out.
#pragma once

#include <QFont>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

class WrapPoints
{
  public:
    WrapPoints();
    // Measures with this font; line width in pixels, as the layout gives it.
    void SetFont(const QFont& font);
    void SetLineWidth(qreal width);
    bool HasLineWidth() const { return m_lineWidth > 0; }

    // The offsets in `paragraph` where its second, third … shown line starts
    // (none when it fits on one), or nothing when a character of it can only
    // be measured by a layout.
    std::optional<std::vector<int>> Cuts(QStringView paragraph);

  private:
    // Widths in 1/64 pixel, as the layout counts them.
    struct Measure {
        int16_t advance = 0;
        int16_t overhang = 0; // ink past the advance; 0 when it stays inside
        bool known = false;
        bool measurable = false;
    };
    const Measure& MeasureOf(char16_t c)
    {
        const Measure& m = m_measures[c];
        return m.known ? m : Measured(c);
    }
    const Measure& Measured(char16_t c);
    // Positions where a line may break, for a paragraph that does not fit.
    static std::vector<bool> BreakOpportunities(QStringView paragraph);

    QFont m_font;
    int64_t m_lineWidth = 0;
    std::vector<Measure> m_measures; // by UTF-16 code unit
};
