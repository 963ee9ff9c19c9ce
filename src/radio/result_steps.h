// The setting commands' result steps, as data: each judges the radio's
// acknowledgement of one request a reply window after the press, logs its
// success or failure text and notes what the radio now holds. The radio-baud
// switch's rows come from the rate table (radio/serial_rates.h).
#pragma once

#include "radio/procedure_outcome.h"
#include "radio/procedure_steps.h"
#include "radio/serial_rates.h"

class ProcedureContext;

struct ResultStep {
    unsigned timer;
    unsigned window; // from the press to the step
    const char* success;
    const char* failure;
    Step step;
    int index;              // the channel switched to, the test request; else 0
    int value;              // the rate or channel acknowledged, or 1/0 for the test mode on/off
    int portBaudIndex = -1; // the port-baud selector's entry after success (-1: none)
    int portBaud = 0;       // the rate the port follows the radio to (0: none)
};

// The start test's first step sends the second request (timer 40 -> 41).
inline constexpr unsigned kStartTestTimer = 40;

inline constexpr ResultStep kResults[] = {
    {20, kReplyWindow, "1通道切换成功\r\n", "1通道切换失败\r\n", Step::SwitchChannel, 1, 1},
    {21, kReplyWindow, "2通道切换成功\r\n", "2通道切换失败\r\n", Step::SwitchChannel, 2, 2},
    {22, kReplyWindow, "3通道切换成功\r\n", "3通道切换失败\r\n", Step::SwitchChannel, 3, 3},
    {23, kReplyWindow, "4通道切换成功\r\n", "4通道切换失败\r\n", Step::SwitchChannel, 4, 4},
    {24, kReplyWindow, "5通道切换成功\r\n", "5通道切换失败\r\n", Step::SwitchChannel, 5, 5},
    {25, kChannel6Window, "6通道切换成功\r\n", "6通道切换失败\r\n", Step::SwitchChannel, 6, 6},
    {26, kReplyWindow, "7通道切换成功\r\n", "7通道切换失败\r\n", Step::SwitchChannel, 7, 7},
    {27, kReplyWindow, "8通道切换成功\r\n", "8通道切换失败\r\n", Step::SwitchChannel, 8, 8},
    {38, kReplyWindow, "空中波特率切换成功\r\n", "空中波特率切换失败\r\n", Step::SetAirBaud, 0, 9600},
    {39, kReplyWindow, "空中波特率切换成功\r\n", "空中波特率切换失败\r\n", Step::SetAirBaud, 0, 19200},
    {41, kReplyWindow, "启动测试工作模式\r\n", "超时错误\r\n", Step::StartTest, 2, 1},
    {42, kReplyWindow, "停止测试工作模式\r\n", "超时错误\r\n", Step::StopTest, 0, 0},
};

// The radio-baud switch's result step for a row of the rate table.
constexpr ResultStep RadioBaudResult(size_t rate)
{
    const SerialRate& r = kSerialRates[rate];
    return {r.switchTimer, kReplyWindow,           r.switched, "波特率切换失败\r\n", Step::SetRadioBaud, 0,
            r.baud,        static_cast<int>(rate), r.baud};
}

// The n-th row of kResults (from 0) that judges this step, in the order of
// its selector's entries; nullptr for none.
constexpr const ResultStep* NthResult(Step step, int n)
{
    for (const ResultStep& r : kResults)
        if (r.step == step && n-- == 0) return &r;
    return nullptr;
}

// Runs the result step of timer id (40 included); false for an id that has none.
bool RunResultTimer(ProcedureContext& context, unsigned id);
