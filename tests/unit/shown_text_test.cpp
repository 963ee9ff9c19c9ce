// The search both hosts run through the view's text as shown.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Table tests for the two halves of a search: FindIgnoringCase returns the ascending start offsets
// of the matches, and PickMatch takes such a list, a selection position and a step and returns the
// index of the match to go to.
TEST(ShownText, MatchesInAnyCaseOverlappingIncluded)
{
    struct Case {
        std::u16string text, needle;
        std::vector<size_t> starts;
    };
    const Case cases[] = {
        {u"55 AA 03 24 55 aa", u"55 aa", {0, 12}},
        {u"AAAA", u"aa", {0, 1, 2}},
        {u"ｋ３６０ Ｋ３６０", u"Ｋ３", {0, 5}},
        {u"ΑΒΓ αβγ Привет ПРИВЕТ", u"βγ", {1, 5}},
        {u"Привет ПРИВЕТ", u"привет", {0, 7}},
        {u"电台连通 电台", u"电台", {0, 5}},
        {u"abc", u"", {}},
        {u"ab", u"abc", {}},
        {u"\uFFFD?", u"?", {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindIgnoringCase(c.text, c.needle), c.starts)
            << std::string(c.needle.begin(), c.needle.end());
}

TEST(ShownText, AStepPicksTheMatchFromTheSelectionRoundTheEnd)
{
    // With step 0 a start equal to the position counts; with 1 or -1 it does not, so from 10 a
    // step of -1 gives 3 at index 0, and from 3 it wraps to index 2.
    const std::vector<size_t> starts = {3, 10, 20};
    struct Case {
        size_t here;
        int step;
        size_t index;
    };
    const Case cases[] = {
        {0, 0, 0},   {3, 0, 0},  {4, 0, 1},   {21, 0, 0}, // as typed: at or after
        {3, 1, 1},   {20, 1, 0}, {0, 1, 0},               // next, round the end
        {10, -1, 0}, {3, -1, 2}, {25, -1, 2},             // previous, round the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickMatch(starts, c.here, c.step), c.index) << c.here << " step " << c.step;
}

} // namespace
