// The receive view's text as both hosts show it: how much of it is kept, the
// line that stands for what went, and the search through it (hex or
// characters, as shown, in any case).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The view keeps at most this many characters in at most this many shown
// lines, as a terminal bounds its scrollback; past either the oldest go, a
// quarter at a time.
constexpr int kKeptViewCharacters = 4 << 20;
constexpr int kKeptViewLines = 100000;
// The line in place of the text dropped (UTF-8).
constexpr std::string_view kDroppedMarkerUtf8 = "（较早的内容已丢弃）";

// Where `needle` begins in `text` (UTF-16), any case, overlapping matches
// included; nothing for an empty needle.
std::vector<size_t> FindIgnoringCase(std::u16string_view text, std::u16string_view needle);

// The match a search step selects from `here` (where the selection begins):
// the first at or after it (step 0, as the text is typed), the first after it
// (1), the last before it (-1), round the end. An index into `starts`, which
// holds at least one match.
size_t PickMatch(const std::vector<size_t>& starts, size_t here, int step);
