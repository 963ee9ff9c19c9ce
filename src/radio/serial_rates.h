// The serial rates the radio can listen at, in one table: the port-baud and
// radio-baud selectors list them in this order (the row's index is the list
// index), settings.ini and k360ctl name them by their text, open/close opens
// at the selected row's rate, link establishment probes them in this order,
// and the radio-baud switch sends the row's request.
//
// The rate goes to the line as a number: the posix line maps it to its
// termios speed (platform/posix/termios_state.cpp), the Windows line hands it
// to the DCB as it is. A rate the radio learns needs a row here (with a timer
// id of its own for the scan and for the switch, within kLastTimer), its
// termios speed if that table lacks it, and the lists in the documentation.
#pragma once

#include "radio/frames.h"

#include <array>
#include <string>
#include <string_view>

struct SerialRate {
    int baud;
    std::string_view text; // as the selectors, settings.ini and k360ctl write it
    uint8_t radioCode;     // the data byte of the radio's rate command (0x28)
    Request switchRequest; // that command, as catalogued
    unsigned scanTimer;    // the link step that judges the probe at this rate
    unsigned switchTimer;  // the result step of the radio-baud switch to it
    const char* found;     // logged when the probe is answered at it
    const char* switched;  // logged when the radio acknowledges the switch
};

inline constexpr std::array<SerialRate, 3> kSerialRates{{
    {9600,
     "9600",
     0x01,
     {"55 AA 03 28 01 00 2C", 7, &reply::kAck},
     3,
     17,
     "波特率为：9600\r\n",
     "波特率切换成功，切换为9600\r\n"},
    {19200,
     "19200",
     0x00,
     {"55 AA 03 28 00 00 2B", 7, &reply::kAck},
     4,
     18,
     "波特率为：19200\r\n",
     "波特率切换成功，切换为19200\r\n"},
    {38400,
     "38400",
     0x05,
     {"55 AA 03 28 05 00 30", 7, &reply::kAck},
     5,
     19,
     "波特率为：38400\r\n",
     "波特率切换成功，切换为38400\r\n"},
}};

// The row of this rate; -1 for a rate the radio does not listen at.
constexpr int SerialRateIndex(int baud)
{
    for (size_t i = 0; i < kSerialRates.size(); ++i)
        if (kSerialRates[i].baud == baud) return static_cast<int>(i);
    return -1;
}

// The rate of a selector index; the first row's for no selection.
constexpr int SerialRateAt(int index)
{
    return index >= 0 && index < static_cast<int>(kSerialRates.size())
               ? kSerialRates[static_cast<size_t>(index)].baud
               : kSerialRates[0].baud;
}

// "9600, 19200 or 38400", for messages and usage texts.
std::string SerialRateList();
