#include "radio/reply_judging.h"

#include "radio/reply_frame.h"

#include <algorithm>
#include <cstring>

namespace
{

// The frequency answer is cut to this many characters, NUL-padded.
constexpr int kFrequencyTextLength = 87;
constexpr int kChannels = 8;

} // namespace

bool Matches(const Text& reply, const ReplyPattern& pattern)
{
    return reply.GetLength() >= pattern.minLength && FindReplyFrame(reply, pattern.text) >= 0;
}

bool ProbeAnswered(const Text& reply)
{
    return Matches(reply, reply::kProbe12) || Matches(reply, reply::kProbe21);
}

ChannelAnswer JudgeChannelAnswer(const Text& reply)
{
    ChannelAnswer answer;
    if (!Matches(reply, reply::kChannel)) return answer;
    // The head ends with the character right after the pattern.
    const int p = FindReplyFrame(reply, reply::kChannel.text);
    const Text head = reply.Left(p + static_cast<int>(reply::kChannel.text.size()) + 1);
    const int v = AtoI(head);
    if (v < 48 || v > 56) {
        answer.kind = ChannelAnswer::BadHead;
        return answer;
    }
    answer.kind = ChannelAnswer::Digit;
    answer.digit = head[head.GetLength() - 1];
    // 0, 9 or a hex letter names no channel.
    const int channel = answer.digit - '0';
    answer.channel = channel >= 1 && channel <= kChannels ? channel : 0;
    return answer;
}

FrequencyAnswer JudgeFrequencyAnswer(const Text& reply)
{
    FrequencyAnswer answer;
    if (!Matches(reply, reply::kFrequencies)) return answer;
    const Text frame = reply.Mid(FindReplyFrame(reply, reply::kFrequencies.text));
    char text[kFrequencyTextLength] = {};
    std::memcpy(text, frame.c_str(), static_cast<size_t>(std::min(frame.GetLength(), kFrequencyTextLength)));
    for (int i = 1; i <= kChannels; ++i) {
        // Channel i's field starts at data byte 1 + 3(i-1): its first two
        // digits and the next one hold N.
        const int at = 15 + 9 * (i - 1);
        answer.mhz[static_cast<size_t>(i - 1)] = DecodeFrequencyField(text[at], text[at + 1], text[at + 3]);
    }
    // A frequency the radio cannot hold is no reading of it.
    answer.kind = std::all_of(answer.mhz.begin(), answer.mhz.end(), InBand) ? FrequencyAnswer::Read
                                                                            : FrequencyAnswer::OutOfBand;
    return answer;
}

int JudgeAirBaudAnswer(const Text& reply)
{
    if (!Matches(reply, reply::kAirBaud9600) && !Matches(reply, reply::kAirBaud19200)) return 0;
    const int at9600 = FindReplyFrame(reply, reply::kAirBaud9600.text);
    const int at19200 = FindReplyFrame(reply, reply::kAirBaud19200.text);
    return at19200 < 0 || (at9600 >= 0 && at9600 < at19200) ? 9600 : 19200;
}
