/*
 * Finds the places where a text contains a search string regardless of case, and chooses which of
 * them a search step goes to. The search folds both sides one UTF-16 unit at a time, so its
 * positions are valid in the unfolded text. It yields them in ascending order, which the binary
 * searches of the choosing step rely on.
 */
#include "platform/shown_text.h"

#include <algorithm>
#include <string>

namespace
{

// The case pairs of the letters code page 936 has: Latin, full-width Latin,
// Greek and Cyrillic. Chinese has no case.
char16_t Folded(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c >= u'\xFF21' && c <= u'\xFF3A') return static_cast<char16_t>(c + 0x20); // Ａ..Ｚ
    if (c >= u'\x0391' && c <= u'\x03A9' && c != u'\x03A2') return static_cast<char16_t>(c + 0x20); // Α..Ω
    if (c >= u'\x0410' && c <= u'\x042F') return static_cast<char16_t>(c + 0x20);                   // А..Я
    // These lie 0x50 below their small letters: U+0401 folds to U+0451.
    if (c >= u'\x0400' && c <= u'\x040F') return static_cast<char16_t>(c + 0x50);                   // Ѐ..Џ
    return c;
}

} // namespace

std::vector<size_t> FindIgnoringCase(std::u16string_view text, std::u16string_view needle)
{
    std::vector<size_t> starts;
    if (needle.empty() || needle.size() > text.size()) return starts;
    std::u16string folded(needle);
    std::transform(folded.begin(), folded.end(), folded.begin(), Folded);
    const char16_t first = folded.front();
    // Advances by one even after a match, so "aa" in "AAA" is found at 0 and 1.
    for (size_t at = 0; at + folded.size() <= text.size(); ++at) {
        if (Folded(text[at]) != first) continue;
        size_t k = 1;
        while (k < folded.size() && Folded(text[at + k]) == folded[k])
            ++k;
        if (k == folded.size()) starts.push_back(at);
    }
    return starts;
}

// With starts {2, 5, 9} and here 5, step -1 gives index 0, step 0 index 1 and step 1 index 2. From
// here 2, step -1 wraps to index 2.
size_t PickMatch(const std::vector<size_t>& starts, size_t here, int step)
{
    if (step < 0) {
        const auto before = std::lower_bound(starts.begin(), starts.end(), here);
        return before == starts.begin() ? starts.size() - 1
                                        : static_cast<size_t>(before - starts.begin()) - 1;
    }
    const auto from = step == 0 ? std::lower_bound(starts.begin(), starts.end(), here)
                                : std::upper_bound(starts.begin(), starts.end(), here);
    return from == starts.end() ? 0 : static_cast<size_t>(from - starts.begin());
}
