// The receive path on the virtual clock: bytes from the peer become frames in
// the accumulation and the view, with the counters shown at each frame's end.
#include "terminal_session.h"

#include "platform/hex_codec.h"

#include <algorithm>
#include <climits>

namespace
{

class TerminalReceive : public TerminalSession
{
  protected:
    void SetUp() override
    {
        TerminalSession::SetUp();
        OpenPort();
    }
};

TEST_F(TerminalReceive, PauseOfFiftyMillisecondsEndsTheFrame)
{
    struct Case {
        int gapMs;
        int frames;
    };
    for (const Case c : {Case{49, 1}, Case{50, 2}}) {
        SCOPED_TRACE(c.gapMs);
        SetBox(IDC_TEXT_DISPLAY, 0);
        host.Click(IDC_CLEAR_RX);
        host.Click(IDC_CLEAR_COUNTERS);
        const int before = Insertions();

        PeerSends({0x41});
        host.Advance(c.gapMs);
        PeerSends({0x42});
        host.Advance(c.gapMs);
        PeerSends({0x43});
        // Nothing reaches the view while the frame is still open.
        host.Advance(49);
        if (c.frames == 1) {
            EXPECT_EQ(Insertions(), before);
        }
        host.Advance(1);

        EXPECT_EQ(Label(IDC_RX_FRAMES), c.frames == 1 ? "1" : "3");
        EXPECT_EQ(Label(IDC_RX_BYTES), "3");
        EXPECT_EQ(Insertions() - before, c.frames == 1 ? 1 : 3);
        EXPECT_EQ(ViewBytes(), "41 42 43 ");
        EXPECT_TRUE(h.dlg.m_strRx.IsEmpty());
    }
}

// A pause is judged by when the bytes arrived, not by when they were handed
// over: batches stamped on the virtual clock and handed over late end their
// frames at the last byte's arrival + 50 ms, or at once once that has passed.
TEST_F(TerminalReceive, AFrameEndsFiftyMillisecondsAfterItsLastByteArrivedHoweverLateItIsHandedOver)
{
    struct Case {
        const char* name;
        std::vector<int64_t> arrivals; // of bytes 41, 42, ... handed over in one batch
        int64_t handedOverAfter;       // ms after the first byte arrived
        std::vector<int64_t> frameEnds;
        std::string view;
        size_t keptWaiting = 0; // this byte (from 1) kept waiting while the reader was away
    };
    const Case cases[] = {
        {"45 ms apart, handed over 60 ms late: one frame", {0, 45}, 60, {95}, "41 42 \r\n"},
        {"50 ms apart, handed over together: two frames", {0, 50}, 60, {60, 100}, "41 \r\n42 \r\n"},
        {"handed over after its end was due: ends at once", {0}, 70, {70}, "41 \r\n"},
        {"49 ms apart across three batches", {0, 49, 98}, 0, {148}, "41 42 43 \r\n"},
        {"read 60 ms late but kept waiting: one frame", {0, 60}, 60, {110}, "41 42 \r\n", 1},
    };
    SetBox(IDC_TEXT_DISPLAY, 0);
    SetBox(IDC_FRAME_BREAK, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Advance(1000);
        host.Click(IDC_CLEAR_RX);
        host.Click(IDC_CLEAR_COUNTERS);
        const int64_t start = host.Now();
        auto stamped = [&](size_t i) {
            const MonotonicTime arrival(std::chrono::milliseconds(start + c.arrivals[i]));
            return SentMessage{WM_USER + 7, uintptr_t(0x41 + i), arrival, i == c.keptWaiting};
        };
        std::vector<int64_t> ends;
        auto noteEnds = [&] {
            while (ends.size() < std::stoul(Label(IDC_RX_FRAMES)))
                ends.push_back(host.Now() - start);
        };
        if (c.handedOverAfter > 0) {
            host.AdvanceTo(start + c.handedOverAfter);
            std::vector<SentMessage> batch;
            for (size_t i = 0; i < c.arrivals.size(); ++i)
                batch.push_back(stamped(i));
            host.SendMessages(batch.data(), batch.size(), 1);
        } else {
            for (size_t i = 0; i < c.arrivals.size(); ++i) {
                host.AdvanceTo(start + c.arrivals[i]);
                const SentMessage one = stamped(i);
                host.SendMessages(&one, 1, 1);
            }
        }
        noteEnds();
        for (int64_t t = host.Now() - start; t < 300; ++t) {
            host.AdvanceTo(start + t);
            noteEnds();
        }
        EXPECT_EQ(ends, c.frameEnds);
        EXPECT_EQ(ViewBytes(), c.view);
    }
}

// Each case is a run of frames, 100 ms apart; every frame is one insertion
// at the end of the view, holding exactly that frame's rendering.
TEST_F(TerminalReceive, FramesAreRenderedInTheChosenFormOneInsertionEach)
{
    struct Case {
        const char* name;
        int textDisplay;
        int frameBreak;
        std::vector<std::vector<uint8_t>> frames;
        std::vector<std::string> insertions;
        int lines;
    };
    const Case cases[] = {
        {"hex form", 0, 0, {{0x41, 0x42}}, {"41 42 "}, 1},
        {"text form", 1, 0, {{0x41, 0x42}}, {"AB"}, 1},
        {"zero byte adds nothing in text form", 1, 0, {{0x41, 0x00, 0x42}}, {"AB"}, 1},
        {"zero byte in hex form", 0, 0, {{0x00}}, {"00 "}, 1},
        {"CR LF breaks the line", 1, 0, {{0x41, 0x0D, 0x0A, 0x42}}, {"A\r\nB"}, 2},
        {"CP936 character in one frame", 1, 0, {{0xD6, 0xD0}}, {"\xD6\xD0"}, 1},
        // The halves land in two insertions; the view keeps both bytes.
        {"CP936 character split across frames", 1, 0, {{0xD6}, {0xD0}}, {"\xD6", "\xD0"}, 1},
        {"frames run on without 1006", 1, 0, {{0x41}, {0x42}}, {"A", "B"}, 1},
        {"1006 ends each frame with a line break", 1, 1, {{0x41}, {0x42}}, {"A\r\n", "B\r\n"}, 3},
        {"1006 in hex form", 0, 1, {{0xFF, 0x0A}}, {"FF 0A \r\n"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBox(IDC_TEXT_DISPLAY, c.textDisplay);
        SetBox(IDC_FRAME_BREAK, c.frameBreak);
        host.Click(IDC_CLEAR_RX);
        host.Click(IDC_CLEAR_COUNTERS);
        const int before = Insertions();
        int bytes = 0;
        for (const std::vector<uint8_t>& frame : c.frames) {
            PeerSends(frame);
            host.Advance(100);
            bytes += static_cast<int>(frame.size());
        }
        const std::vector<VirtualHost::Insertion>& all = host.Insertions(IDC_RX_VIEW);
        ASSERT_EQ(static_cast<int>(all.size()) - before, static_cast<int>(c.insertions.size()));
        std::string view;
        for (size_t i = 0; i < c.insertions.size(); ++i) {
            const VirtualHost::Insertion& ins = all[static_cast<size_t>(before) + i];
            EXPECT_FALSE(ins.atStart);
            EXPECT_EQ(ins.text.bytes(), c.insertions[i]);
            view += c.insertions[i];
        }
        EXPECT_EQ(ViewBytes(), view);
        EXPECT_EQ(host.GetLineCount(IDC_RX_VIEW), c.lines);
        EXPECT_EQ(Label(IDC_RX_FRAMES), std::to_string(c.frames.size()));
        EXPECT_EQ(Label(IDC_RX_BYTES), std::to_string(bytes));
    }
}

TEST_F(TerminalReceive, AutoClearEmptiesAViewOfTwentyOneLinesBeforeTheNextFrame)
{
    SetBox(IDC_AUTO_CLEAR, 1);
    SetBox(IDC_TEXT_DISPLAY, 1);
    SetBox(IDC_FRAME_BREAK, 1);
    // 19 frames of one line each: the view holds 20 lines (the last one empty).
    for (int i = 0; i < 19; ++i) {
        PeerSends({0x41});
        host.Advance(100);
    }
    ASSERT_EQ(host.GetLineCount(IDC_RX_VIEW), 20);

    PeerSends({0x42});
    host.Advance(100);
    EXPECT_EQ(host.GetLineCount(IDC_RX_VIEW), 21) << "20 lines are kept";
    EXPECT_EQ(ViewBytes().substr(ViewBytes().size() - 3), "B\r\n");

    PeerSends({0x43});
    host.Advance(100);
    EXPECT_EQ(ViewBytes(), "C\r\n") << "21 lines are cleared first, then the frame goes in";
    EXPECT_EQ(Label(IDC_RX_FRAMES), "21");

    // Without 1004 the view grows past 21 lines.
    SetBox(IDC_AUTO_CLEAR, 0);
    for (int i = 0; i < 25; ++i) {
        PeerSends({0x44});
        host.Advance(100);
    }
    EXPECT_EQ(host.GetLineCount(IDC_RX_VIEW), 27);
}

TEST_F(TerminalReceive, AStreamWithoutPausesIsShownAsItGrowsYetCountsAsOneFrame)
{
    SetBox(IDC_TEXT_DISPLAY, 1);
    SetBox(IDC_FRAME_BREAK, 1);
    // A byte every 10 ms for `ms`: the view is never more than 200 ms behind.
    auto stream = [&](int ms) {
        std::string sent;
        for (int t = 0; t < ms; t += 10) {
            const auto byte = static_cast<uint8_t>('A' + t / 10 % 26);
            PeerSends({byte});
            sent += static_cast<char>(byte);
            host.Advance(10);
            EXPECT_GE(ViewBytes().size() + 20, sent.size()) << "at " << t << " ms";
        }
        return sent;
    };
    const int before = Insertions();
    const std::string sent = stream(1000);
    EXPECT_EQ(Label(IDC_RX_FRAMES), "0");
    EXPECT_GE(Insertions() - before, 5);
    host.Advance(100);
    EXPECT_EQ(Label(IDC_RX_FRAMES), "1");
    EXPECT_EQ(Label(IDC_RX_BYTES), "100");
    EXPECT_EQ(ViewBytes(), sent + "\r\n") << "one line break, at the frame's end";

    // A port closed during such a stream leaves nothing behind for the next one.
    PeerSends({0x41});
    host.Click(IDC_OPEN_CLOSE);
    ASSERT_EQ(h.dlg.m_bPortOpen, 0);
    OpenPort();
    stream(400);
}

// Handed over in bulk, a frame goes into the view in bounded pieces, none of
// which ends inside a CP936 character or between CR and LF.
TEST_F(TerminalReceive, PiecesOfARunningFrameAreBoundedAndSplitNoCharacterOrLineBreak)
{
    struct Case {
        const char* name;
        int textDisplay;
        std::string bytes;
        std::string shown;
    };
    // The first piece is due as the lead byte C4 arrives, the second with the CR.
    const std::string text = std::string(4095, 'A') + "\xC4\xE3" + std::string(4093, 'A') + "\r\nB";
    std::string hexBytes, hexShown;
    for (int i = 0; i < 3000; ++i) {
        hexBytes += static_cast<char>(i);
        hexShown += HexForm(static_cast<uint8_t>(i)).bytes();
    }
    const Case cases[] = {{"text form", 1, text, text}, {"hex form", 0, hexBytes, hexShown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBox(IDC_TEXT_DISPLAY, c.textDisplay);
        host.Click(IDC_CLEAR_RX);
        const int before = Insertions();
        for (char b : c.bytes)
            h.dlg.OnMessage(WM_USER + 7, static_cast<uint8_t>(b), 1);
        const std::vector<VirtualHost::Insertion>& all = host.Insertions(IDC_RX_VIEW);
        ASSERT_GE(static_cast<int>(all.size()) - before, 2) << "shown before the frame ends";
        for (size_t i = static_cast<size_t>(before); i < all.size(); ++i) {
            const std::string& piece = all[i].text.bytes();
            EXPECT_LE(piece.size(), 4096u + 2);
            EXPECT_NE(piece.back(), '\xC4');
            EXPECT_NE(piece.back(), '\r');
        }
        host.Advance(100);
        EXPECT_EQ(ViewBytes(), c.shown);
    }
    EXPECT_EQ(Label(IDC_RX_FRAMES), "2");
}

// A frame that never pauses is bounded as frames are: the auto-clear rule
// applies before each of its pieces, and the byte counter moves with them.
TEST_F(TerminalReceive, AutoClearAndTheByteCounterKeepUpWithAFrameThatRunsOn)
{
    SetBox(IDC_AUTO_CLEAR, 1);
    SetBox(IDC_TEXT_DISPLAY, 1);
    SetBox(IDC_FRAME_BREAK, 1);
    for (int i = 0; i < 20; ++i) {
        PeerSends({0x41});
        host.Advance(100);
    }
    ASSERT_EQ(host.GetLineCount(IDC_RX_VIEW), 21);

    // One frame of 300 lines, a line every 10 ms, without a pause: a piece
    // goes in every 150 ms, about 15 lines.
    int mostLines = 0, counted = 0;
    for (int t = 0; t < 3000; t += 10) {
        PeerSends({'B', '\r', '\n'});
        host.Advance(10);
        mostLines = std::max(mostLines, host.GetLineCount(IDC_RX_VIEW));
        if (t == 200) {
            EXPECT_EQ(ViewBytes().substr(0, 1), "B") << "cleared as its first piece went in";
        }
        counted = std::stoi(Label(IDC_RX_BYTES));
    }
    EXPECT_LE(mostLines, 21 + 16) << "never more than the rule's lines and one piece";
    EXPECT_GE(counted, 3 * 280) << "the byte counter is shown as the pieces go in";
    EXPECT_EQ(Label(IDC_RX_FRAMES), "20");
    host.Advance(100);
    EXPECT_EQ(Label(IDC_RX_FRAMES), "21");
    EXPECT_EQ(Label(IDC_RX_BYTES), std::to_string(20 + 3 * 300));
    PeerSends({0x43});
    host.Advance(100);
    EXPECT_EQ(ViewBytes(), "C\r\n");
}

TEST_F(TerminalReceive, ClearingWhileAFrameArrivesDiscardsItsBytesButCountsIt)
{
    SetBox(IDC_TEXT_DISPLAY, 1);
    PeerSends({0x41});
    host.Advance(100);
    PeerSends({0x42, 0x43});
    host.Advance(20);
    host.Click(IDC_CLEAR_RX);
    EXPECT_EQ(ViewBytes(), "");
    EXPECT_TRUE(host.TimerArmed(1)) << "the frame is still open";
    host.Advance(20);
    PeerSends({0x44});
    host.Advance(100);

    EXPECT_EQ(ViewBytes(), "D");
    EXPECT_EQ(Label(IDC_RX_FRAMES), "2");
    EXPECT_EQ(Label(IDC_RX_BYTES), "4");
}

TEST_F(TerminalReceive, RadioExchangeKeepsTheHexAccumulationAndStillCounts)
{
    SetBox(IDC_TEXT_DISPLAY, 1);
    h.dlg.m_bRadioBusy = 1;
    const int before = Insertions();

    PeerSends({0x55, 0xAB});
    host.Advance(100);
    EXPECT_EQ(Label(IDC_RX_FRAMES), "1");
    EXPECT_EQ(Label(IDC_RX_BYTES), "2");
    PeerSends({0x04});
    host.Advance(100);
    EXPECT_EQ(Label(IDC_RX_FRAMES), "2");
    EXPECT_EQ(Label(IDC_RX_BYTES), "3");

    EXPECT_EQ(h.dlg.m_strRx.bytes(), "55 AB 04 ");
    EXPECT_EQ(Insertions(), before);
    EXPECT_EQ(ViewBytes(), "");

    // Once the exchange is over, the next frame takes what was left with it.
    h.dlg.m_bRadioBusy = 0;
    PeerSends({0x41});
    host.Advance(100);
    EXPECT_EQ(ViewBytes(), "55 AB 04 A");
}

TEST_F(TerminalReceive, ClearCountersZeroesAllFourAndCountersWrapAt32Bits)
{
    PeerSends({0x01, 0x02});
    host.Advance(100);
    host.Type(IDC_SEND_BOX, "ABC");
    host.Click(IDC_SEND);
    host.Settle();
    ASSERT_EQ(Label(IDC_RX_BYTES), "2");
    ASSERT_EQ(Label(IDC_TX_BYTES), "3");

    host.Click(IDC_CLEAR_COUNTERS);
    for (int id : {IDC_RX_FRAMES, IDC_RX_BYTES, IDC_TX_FRAMES, IDC_TX_BYTES})
        EXPECT_EQ(Label(id), "0") << id;
    EXPECT_EQ(h.dlg.m_nRxFrames + h.dlg.m_nRxBytes + h.dlg.m_nTxFrames + h.dlg.m_nTxBytes, 0);

    // Shown as signed numbers, the counters go on past the top of the range.
    h.dlg.m_nRxBytes = INT_MAX;
    h.dlg.m_nRxFrames = INT_MAX;
    PeerSends({0x01});
    host.Advance(100);
    EXPECT_EQ(Label(IDC_RX_BYTES), "-2147483648");
    EXPECT_EQ(Label(IDC_RX_FRAMES), "-2147483648");
}

} // namespace
