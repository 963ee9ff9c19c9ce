// Finding a reply in the text of a reply window. Noise on the line may carry
// the bytes of a reply pattern ahead of the real reply, and a corrupted reply
// carries the pattern with wrong data: the reply is the first occurrence of
// the pattern that begins a whole frame, with all the bytes its length byte
// counts and the right checksum. A window without one holds no valid reply,
// whatever else it holds, so a corrupted value is never taken for the radio's.
#pragma once

#include "platform/text.h"

#include <string_view>

// Position of the first occurrence of pattern in window that begins a whole,
// well-formed frame; -1 when no occurrence does.
int FindReplyFrame(const Text& window, std::string_view pattern);
