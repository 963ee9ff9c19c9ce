#include "qt/wrap_points.h"

namespace
{

// A paragraph is laid out a stretch at a time: a line that finds no place to
// break at word boundaries looks on to the paragraph's end for one, so a long
// run without spaces laid out whole costs the square of its length (seconds
// for 100,000 characters). A line depends on no text beyond the word that
// ends it, so the lines of a stretch but its last are those of the whole
// paragraph; the next stretch starts with that last line.
constexpr qsizetype kStretch = 1024;

} // namespace

void WrapPoints::SetFont(const QFont& font)
{
    m_font = font;
}

std::vector<int> WrapPoints::LineStarts(QStringView text) const
{
    std::vector<int> starts;
    QTextLayout layout(text.toString(), m_font);
    layout.setTextOption(m_option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_lineWidth);
        if (line.textStart() > 0) starts.push_back(line.textStart());
    }
    layout.endLayout();
    return starts;
}

std::vector<int> WrapPoints::Cuts(QStringView paragraph)
{
    std::vector<int> cuts;
    if (m_lineWidth <= 0 || paragraph.isEmpty()) return cuts;
    qsizetype start = 0, stretch = kStretch;
    while (true) {
        const bool rest = paragraph.size() - start <= stretch;
        std::vector<int> starts = LineStarts(paragraph.mid(start, rest ? paragraph.size() - start : stretch));
        if (!rest && starts.size() < 2) {
            stretch *= 2; // lines longer than the stretch: take more at a time
            continue;
        }
        if (!rest) starts.pop_back();
        for (const int s : starts)
            cuts.push_back(int(start + s));
        if (rest) return cuts;
        start += starts.back();
    }
}
