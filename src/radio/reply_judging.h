// Judging a reply window's text, as the procedures' steps judge it: pure
// functions of the trimmed text TakeReplyText leaves, so the steps only log
// and fill in what these find, and the judging can be tested and fuzzed
// without a line or a clock.
//
// A pattern counts only where it begins a whole frame with the right checksum
// (radio/reply_frame.h) and the window is at least the pattern's minimum long.
#pragma once

#include "platform/text.h"
#include "radio/frames.h"

#include <array>

// The window holds the pattern's reply.
bool Matches(const Text& reply, const ReplyPattern& pattern);

// Either answer of the probe (0E 12 or 0E 21).
bool ProbeAnswered(const Text& reply);

struct ChannelAnswer {
    enum Kind {
        None,    // no channel answer: "读取通道失败"
        BadHead, // the window's leading number is outside 48-56: "读取通道错误"
        Digit,   // "当前通道：<digit>通道"
    } kind = None;
    char digit = 0;  // the channel digit as received
    int channel = 0; // 1-8, or 0 when the digit names no channel
};
// The channel digit follows the pattern. The window is accepted only when the
// number at its start, up to that digit, lies in 48-56: the answer's own "55",
// or a stray byte such as 50 before it.
ChannelAnswer JudgeChannelAnswer(const Text& reply);

struct FrequencyAnswer {
    enum Kind {
        None,      // no frequency answer: "读取频率失败"
        OutOfBand, // a whole answer with a frequency the radio cannot hold: "读取频率错误"
        Read,
    } kind = None;
    std::array<double, 8> mhz{}; // channel 1 first, as decoded
};
FrequencyAnswer JudgeFrequencyAnswer(const Text& reply);

// 9600 or 19200 for the air-baud answer (of two, the first), 0 for none.
int JudgeAirBaudAnswer(const Text& reply);
