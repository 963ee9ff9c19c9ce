// The rate table: each row's request is the radio's rate command with the
// row's code, its timers are its own, the line can be set to it, the
// selectors list the rows in order, and so does every list of rates in the
// documentation.
#include "app/dialog_template.h"
#include "app/resource.h"
#include "radio/result_steps.h"
#include "radio/serial_rates.h"
#include "platform/hex_codec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/posix/termios_state.h"
#endif

namespace
{

std::vector<uint8_t> Bytes(std::string_view hex)
{
    uint8_t buffer[16];
    const int n = HexTextToBytes(Text(hex), buffer, sizeof buffer);
    return {buffer, buffer + n};
}

TEST(SerialRates, EachRowSendsItsCodeAndOwnsItsTimers)
{
    std::set<unsigned> timers;
    for (const SerialRate& r : kSerialRates) {
        SCOPED_TRACE(r.baud);
        EXPECT_EQ(std::to_string(r.baud), r.text);
        const uint8_t sum = static_cast<uint8_t>(0x03 + 0x28 + r.radioCode);
        EXPECT_EQ(Bytes(r.switchRequest.text),
                  (std::vector<uint8_t>{0x55, 0xAA, 0x03, 0x28, r.radioCode, 0x00, sum}));
        EXPECT_EQ(r.switchRequest.bytes, 7);
        for (unsigned t : {r.scanTimer, r.switchTimer}) {
            EXPECT_TRUE(timers.insert(t).second) << "timer " << t << " twice";
            EXPECT_GE(t, kFirstTimer);
            EXPECT_LE(t, kLastTimer);
        }
        EXPECT_EQ(SerialRateAt(SerialRateIndex(r.baud)), r.baud);
#ifndef _WIN32
        EXPECT_NE(SpeedConstant(r.baud), B0);
#endif
    }
    EXPECT_EQ(SerialRateIndex(12345), -1);
    EXPECT_EQ(SerialRateAt(-1), kSerialRates[0].baud); // no selection opens at the first rate
    EXPECT_EQ(SerialRateList(), "9600, 19200 or 38400");
}

TEST(SerialRates, BothRateSelectorsListTheTable)
{
    for (int id : {IDC_BAUD, IDC_RADIO_BAUD}) {
        const ControlTemplate* found = nullptr;
        for (const ControlTemplate& c : ConfigDialogTemplate().controls)
            if (c.id == id) found = &c;
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->items.size(), kSerialRates.size());
        for (size_t i = 0; i < kSerialRates.size(); ++i)
            EXPECT_EQ(found->items[i], kSerialRates[i].text);
    }
}

#ifndef _WIN32
// The runs of two or more baud rates joined as a list ("9600, 19200 or
// 38400", "9600、19200 或 38400", "9600 / 19200 / 38400") in a document,
// with line ends and man-page font escapes read as the reader sees them.
struct RateList {
    std::vector<int> bauds;
    std::string before; // the text just before the list
};
std::vector<RateList> RateListsIn(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 2 < raw.size() && raw[i + 1] == 'f') {
            i += 2; // \fI, \fR, \fB
            continue;
        }
        text += raw[i] == '\n' ? ' ' : raw[i];
    }
    // The usual rates and the table's own.
    std::set<int> bauds = {1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200, 230400};
    for (const SerialRate& r : kSerialRates)
        bauds.insert(r.baud);
    static const char* const kJoints[] = {", ", " or ", ", or ", " and ", ", and ", "、", " 或 ", "或", " / "};
    static const char* const kNotes[] = {" (default)", "（默认）"};
    std::vector<RateList> lists;
    std::vector<int> run;
    size_t runStart = 0;
    size_t runEnd = 0;
    const auto endRun = [&] {
        const size_t from = runStart > 48 ? runStart - 48 : 0;
        if (run.size() >= 2) lists.push_back({run, text.substr(from, runStart - from)});
        run.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const bool starts = std::isdigit(static_cast<unsigned char>(text[i])) &&
                            (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                         text[i - 1] == '_' || text[i - 1] == '.'));
        size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        const bool whole = end == i || end == text.size() ||
                           !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
        if (!starts || !whole || end - i > 7 || !bauds.count(std::stoi(text.substr(i, end - i)))) {
            i = end > i ? end : i + 1;
            continue;
        }
        std::string gap = text.substr(runEnd, i - runEnd);
        for (const char* note : kNotes)
            if (gap.rfind(note, 0) == 0) gap.erase(0, std::string(note).size());
        bool joined = false;
        for (const char* joint : kJoints)
            joined = joined || gap == joint;
        if (!joined || run.empty()) {
            endRun();
            runStart = i;
        }
        run.push_back(std::stoi(text.substr(i, end - i)));
        runEnd = i = end;
    }
    endRun();
    return lists;
}

// The simulator's page lists the simulator's own rates: it is the radio,
// written apart from the program.
TEST(SerialRates, EveryListOfRatesInTheDocumentationIsTheTable)
{
    std::vector<int> serial;
    for (const SerialRate& r : kSerialRates)
        serial.push_back(r.baud);
    // The other rates the documents list, after a word for them.
    std::vector<int> air;
    for (int n = 0; const ResultStep* r = NthResult(Step::SetAirBaud, n); ++n)
        air.push_back(r->value);
    const auto airList = [&air](const RateList& list) {
        return list.bauds == air &&
               (list.before.find("air") != std::string::npos || list.before.find("空中") != std::string::npos);
    };
    for (const char* doc : {"README.md", "README.zh-CN.md", "res/man/k360.1", "res/man/k360ctl.1"}) {
        SCOPED_TRACE(doc);
        int serialLists = 0;
        for (const RateList& list : RateListsIn(std::string(K360_SOURCE_DIR) + "/" + doc)) {
            if (airList(list)) continue;
            std::ostringstream shown;
            for (int baud : list.bauds)
                shown << baud << ' ';
            EXPECT_EQ(list.bauds, serial) << "listed after \"" << list.before << "\": " << shown.str();
            ++serialLists;
        }
        EXPECT_GT(serialLists, 0);
    }
}
#endif

} // namespace
