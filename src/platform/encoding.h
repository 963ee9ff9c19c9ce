// CP936 (GBK) <-> UTF-8, used only at the widget boundary and for UI literals.
//
// Every byte string survives the trip out and back: Utf8ToCp936(Cp936ToUtf8(b))
// == b for any b. Characters are those of the code page as Windows has it,
// its user-defined and unassigned codes included (as private-use characters
// U+E000-U+E864); 0x80 is the euro sign. A byte that starts no character (a
// lone 0xFF, a lead byte without its trail byte) travels as U+EF00 + the byte,
// private-use characters that no code of the page yields.
#pragma once

#include <string>
#include <string_view>

enum class LoneBytes {
    Carry,   // as U+EF80-U+EFFF, which Utf8ToCp936 turns back into the bytes
    Replace, // as U+FFFD, for a text that is only looked at, never read back
};

std::string Cp936ToUtf8(std::string_view cp936, LoneBytes lone = LoneBytes::Replace);
// Characters CP936 cannot hold become '?'; so does each broken piece of UTF-8.
std::string Utf8ToCp936(std::string_view utf8);
// A byte that starts a two-byte CP936 character when a trail byte follows it.
bool IsCp936LeadByte(unsigned char b);
