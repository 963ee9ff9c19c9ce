#include "qt/wrap_points.h"

void WrapPoints::SetFont(const QFont& font)
{
    m_font = font;
}

std::vector<int> WrapPoints::Cuts(QStringView paragraph)
{
    std::vector<int> cuts;
    if (m_lineWidth <= 0 || paragraph.isEmpty()) return cuts;
    QTextLayout layout(paragraph.toString(), m_font);
    layout.setTextOption(m_option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_lineWidth);
        if (line.textStart() > 0) cuts.push_back(line.textStart());
    }
    layout.endLayout();
    return cuts;
}
