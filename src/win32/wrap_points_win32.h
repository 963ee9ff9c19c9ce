// Where the receive view's rich edit breaks text into lines, found by a
// hidden rich edit of the same kind, font and text width: the text goes in
// there, its line starts are read, nothing is drawn. So the rule is the
// system's own (Windows' rich edit, or Wine's) and the view can cut a
// paragraph exactly where it wraps anyway.
#pragma once

#include <string_view>
#include <vector>

struct HWND__;

class WrapPointsWin32
{
  public:
    explicit WrapPointsWin32(HWND__* view);
    ~WrapPointsWin32();
    WrapPointsWin32(const WrapPointsWin32&) = delete;
    WrapPointsWin32& operator=(const WrapPointsWin32&) = delete;

    // Takes the view's font and text width again: true when either changed
    // since the last look (cuts made before no longer lie where it wraps).
    bool Follow();
    // The offsets in `text` (paragraphs ended by CR) where the view would
    // start a line that follows no line break.
    std::vector<size_t> Cuts(std::wstring_view text);

  private:
    void MakeMeasure();
    // The line starts of what the measure holds after its first.
    std::vector<size_t> LineStarts(std::wstring_view text);

    HWND__* m_view;
    HWND__* m_measure = nullptr;
    long m_width = -1;
    long m_height = -1; // of the view's characters, in twips
    wchar_t m_faceName[32] = {};
};
