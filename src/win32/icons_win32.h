// The three icons (139 apple, 140 black dot, 141 red dot), drawn by the
// program as on Linux, as icon handles of the size asked for.
#pragma once

// An HICON, or null for an unknown id; the caller destroys it.
void* DrawIconHandle(int iconId, int size);
