// The settings text as the configuration applies it to a line state.
#include "platform/serial_line.h"

#include <gtest/gtest.h>

namespace
{

// Feeds settings texts to BuildLineState and checks its result and the state it leaves. Fields may
// come in any order, a lower-case parity is stored in upper case, and what the text does not name
// keeps its value: "stop=1.5 data=5 baud=38400" leaves parity at N.
TEST(SettingsText, AppliesWhatItNamesAndRefusesTheRest)
{
    struct Case {
        const char* text;
        bool ok;
        int baud;
        char parity;
        int data;
        StopBits stop;
    };
    const Case cases[] = {
        {"baud=9600 parity=N data=8 stop=1", true, 9600, 'N', 8, StopBits::One},
        {"baud=19200 parity=e data=7 stop=2", true, 19200, 'E', 7, StopBits::Two},
        {"stop=1.5 data=5 baud=38400", true, 38400, 'N', 5, StopBits::OneAndHalf},
        {"  baud=1200   parity=M ", true, 1200, 'M', 8, StopBits::One},
        {"baud=9600 parity=X data=8 stop=1", false, 0, 0, 0, {}},
        {"baud=9600 parity=N data=9 stop=1", false, 0, 0, 0, {}},
        {"baud=9600 parity=N data=8 stop=3", false, 0, 0, 0, {}},
        {"baud=-1 parity=N data=8 stop=1", false, 0, 0, 0, {}},
        {"baud=0 parity=N data=8 stop=1", false, 0, 0, 0, {}},
        {"speed=9600", false, 0, 0, 0, {}},
        {"baud9600", false, 0, 0, 0, {}},
        {"", false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LineState state;
        state.eventChar = 'q';
        LineState before = state;
        ASSERT_EQ(BuildLineState(c.text, state), c.ok);
        if (!c.ok) {
            // A refused text must not be applied in part: with "baud=9600 parity=N data=9 stop=1"
            // the baud is valid, but the state keeps its old one.
            EXPECT_EQ(state.baud, before.baud);
            EXPECT_FALSE(LastLineError().text.empty());
            continue;
        }
        EXPECT_EQ(state.baud, c.baud);
        EXPECT_EQ(state.parity, c.parity);
        EXPECT_EQ(state.dataBits, c.data);
        EXPECT_EQ(state.stopBits, c.stop);
        // No text names the event character, so the value set before the call must survive.
        EXPECT_EQ(state.eventChar, 'q');
    }
}

} // namespace
