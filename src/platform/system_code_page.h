// The system's own table of the CP936 code page, from which the conversions
// of encoding.h are built once.
#pragma once

// The character of the two-byte code lead, trail (a code point of the basic
// plane), or 0 when the system knows none.
char16_t SystemCp936Character(unsigned char lead, unsigned char trail);
