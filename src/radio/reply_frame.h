// Finding a reply in the text of a reply window. Noise on the line may carry
// the bytes of a reply pattern ahead of the real reply, so the first
// occurrence of the pattern is not always the reply: the reply is the first
// occurrence that begins a whole frame, with all the bytes its length byte
// counts and the right checksum. Only a window without one falls back to the
// first occurrence of the pattern, as a window with no noise has always done.
#pragma once

#include "platform/text.h"

#include <string_view>

// Position of the first occurrence of pattern in window that begins a whole,
// well-formed frame; -1 when no occurrence does.
int FindReplyFrame(const Text& window, std::string_view pattern);

// FindReplyFrame, else the first occurrence of pattern at all (-1: none).
int FindReply(const Text& window, std::string_view pattern);
