#include "qt/wrap_points.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace
{

int64_t Fixed(qreal pixels)
{
    return std::lround(pixels * 64);
}

// A character's own width, kept in 16 bits: 512 pixels is wider than any glyph.
int16_t Narrow(int64_t fixed)
{
    return static_cast<int16_t>(std::clamp<int64_t>(fixed, 0, INT16_MAX));
}

// A character drawn from its own glyph, whatever stands beside it.
// Spaces hang past a line's end and a line may break after them.
bool IsSpace(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

bool Measurable(QChar c)
{
    if (IsSpace(c)) return true;
    if (c == u'\t') return false; // its width depends on where it stands
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space: // other widths of space: the layout knows them
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse: // drawn from whichever font has something for it
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
        return false;
    default:
        break;
    }
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

// Letters, digits and spaces alone: a line may break only after spaces.
bool OnlyWordsAndSpaces(QStringView paragraph)
{
    for (const QChar c : paragraph) {
        const char16_t u = c.unicode();
        if (!(u == u' ' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return false;
    }
    return true;
}

} // namespace

WrapPoints::WrapPoints() : m_measures(0x10000) {}

void WrapPoints::SetFont(const QFont& font)
{
    if (font == m_font) return;
    m_font = font;
    m_measures.assign(0x10000, Measure{});
}

void WrapPoints::SetLineWidth(qreal width)
{
    m_lineWidth = Fixed(width);
}

const WrapPoints::Measure& WrapPoints::Measured(char16_t c)
{
    Measure& m = m_measures[c];
    m.known = true;
    m.measurable = Measurable(QChar(c));
    // A control character takes no room in a line (the layout does not draw it).
    if (m.measurable && QChar(c).category() != QChar::Other_Control) {
        const QFontMetricsF metrics(m_font);
        m.advance = Narrow(Fixed(metrics.horizontalAdvance(QChar(c))));
        m.overhang = Narrow(-Fixed(metrics.rightBearing(QChar(c))));
    }
    return m;
}

std::vector<bool> WrapPoints::BreakOpportunities(QStringView paragraph)
{
    // The layout breaks after any space, and at the opportunities the Unicode
    // line-breaking rules give; letters and digits alone give none.
    std::vector<bool> opportunity(size_t(paragraph.size()) + 1, false);
    for (qsizetype i = 1; i < paragraph.size(); ++i)
        opportunity[size_t(i)] = IsSpace(paragraph[i - 1]) && !IsSpace(paragraph[i]);
    if (OnlyWordsAndSpaces(paragraph)) return opportunity;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph.data(), paragraph.size());
    for (qsizetype p = finder.toNextBoundary(); p > 0 && p <= paragraph.size(); p = finder.toNextBoundary())
        opportunity[size_t(p)] = true;
    return opportunity;
}

std::optional<std::vector<int>> WrapPoints::Cuts(QStringView paragraph)
{
    std::vector<int> cuts;
    // Most paragraphs fit: one pass over the advances tells.
    int64_t width = 0;
    int32_t lastOverhang = 0;
    for (const QChar c : paragraph) {
        const Measure& m = MeasureOf(c.unicode());
        if (!m.measurable) return std::nullopt;
        width += m.advance;
        if (!IsSpace(c)) lastOverhang = m.overhang;
    }
    if (width + lastOverhang <= m_lineWidth || m_lineWidth <= 0) return cuts;

    const std::vector<bool> opportunity = BreakOpportunities(paragraph);
    const auto n = int(paragraph.size());
    int lineStart = 0;
    int lastBreak = -1; // the latest opportunity after something that is not a space
    bool inked = false; // the line has something other than spaces
    int64_t x = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = paragraph[i];
        const Measure& m = MeasureOf(c.unicode());
        if (opportunity[size_t(i)] && inked) lastBreak = i;
        if (IsSpace(c)) { // spaces hang past the line's end
            x += m.advance;
            continue;
        }
        if (x + m.advance + m.overhang > m_lineWidth && inked) {
            const int cut = lastBreak > lineStart ? lastBreak : i;
            cuts.push_back(cut);
            lineStart = cut;
            lastBreak = -1;
            x = 0;
            inked = false;
            for (int k = cut; k < i; ++k) {
                x += MeasureOf(paragraph[k].unicode()).advance;
                if (!IsSpace(paragraph[k])) inked = true;
            }
        }
        x += m.advance;
        inked = true;
    }
    return cuts;
}
