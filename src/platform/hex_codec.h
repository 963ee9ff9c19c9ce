// The hex text notation: "55 AA 03 24 00 00 27" <-> bytes, and the two
// display forms of a received byte.
#pragma once

#include "platform/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Parses pairs of hex digits separated by any number of spaces into out and
// returns how many bytes it stored. Parsing stops silently at the first pair
// that is not two hex digits, at a lone last digit, and when out is full
// (capacity bytes): nothing is ever written past the caller's buffer.
int HexTextToBytes(const Text& text, uint8_t* out, int capacity);

// 0-15 for a hex digit (either case), 16 for any other character.
int HexDigitValue(char c);

// "%02X ": two upper-case digits and a space, always three characters.
Text HexForm(uint8_t byte);
// The bytes in hex form, one space between pairs: "55 AA 03".
std::string HexPairs(const uint8_t* bytes, size_t count);
// "%c": the byte itself; the zero byte gives an empty text.
Text TextForm(uint8_t byte);
