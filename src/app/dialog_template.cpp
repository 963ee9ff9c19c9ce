/*
 * Lays out the configuration dialog as plain data in dialog units; no window is created here.
 * Build appends the controls to one vector, mostly through small helpers that fill in the fields a
 * kind of control has in common. ConfigDialogTemplate runs Build on first use and hands out that
 * same constant object afterwards. Captions and list items are string views, so the text behind
 * them must live as long as the template; string literals do.
 */
#include "app/dialog_template.h"

#include "app/resource.h"
#include "radio/serial_rates.h"

namespace
{

using K = ControlKind;

ControlTemplate Label(std::string_view text, int x, int y)
{
    // Width 0 asks for a label as wide as its text, so a longer caption needs no new size here.
    return {0, K::Label, text, {x, y, 0, 8}, {}};
}

ControlTemplate Group(std::string_view text, int x, int y, int w, int h)
{
    return {0, K::GroupBox, text, {x, y, w, h}, {}};
}

// The serial rates, as both rate selectors list them.
std::vector<std::string_view> SerialRateItems()
{
    std::vector<std::string_view> items;
    // List order follows kSerialRates, so an item's index is also the index of its rate in that
    // table.
    for (const SerialRate& r : kSerialRates)
        items.push_back(r.text);
    return items;
}

ControlTemplate Tab(int id, K kind, std::string_view caption, DialogUnits rect,
                    std::vector<std::string_view> items = {})
{
    // The three values after the items are iconId, visible and tabStop, set by position:
    // reordering the fields of ControlTemplate would change their meaning here.
    return {id, kind, caption, rect, std::move(items), 0, true, true};
}

DialogTemplate Build()
{
    // At base units of 8 by 16 pixels, 579 x 458 comes to 579 * 8 / 4 = 1158 by 458 * 16 / 8 = 916
    // pixels.
    DialogTemplate t{IDD_CONFIG_DIALOG, "ORVELIX-K360", "宋体", 9, 579, 458, {}};
    auto& c = t.controls;

    // Group boxes and labels first, so that they lie beneath the controls.
    c.push_back(Group("", 7, 1, 109, 70));
    c.push_back(Group("接收", 7, 74, 109, 162));
    c.push_back(Group("发送", 7, 239, 563, 29));
    c.push_back(Group("电台设置", 7, 271, 565, 175));
    c.push_back(Label("串  口：", 13, 14));
    c.push_back(Label("波特率：", 13, 32));
    c.push_back(Label("接收帧数：", 10, 162));
    c.push_back(Label("接收字节数：", 10, 181));
    c.push_back(Label("发送帧数：", 10, 200));
    c.push_back(Label("发送字节数：", 10, 219));
    c.push_back(Label("毫秒", 118, 249));
    c.push_back(Label("当前波特率：", 88, 282));
    c.push_back(Label("当前通道号：", 197, 282));
    c.push_back(Label("当前空中波特率：", 306, 282));
    // Shared by the channel labels and their edit boxes, so moving a row here moves both.
    const int rows[4] = {342, 369, 396, 423};
    const std::string_view left[4] = {"1通道：", "2通道：", "3通道：", "4通道："};
    const std::string_view right[4] = {"5通道：", "6通道：", "7通道：", "8通道："};
    for (int i = 0; i < 4; ++i)
        c.push_back(Label(left[i], 90, rows[i]));
    for (int i = 0; i < 4; ++i)
        c.push_back(Label(right[i], 266, rows[i]));
    c.push_back(Label("通道的频率设置", 430, 294));
    c.push_back(Label("1.频率的设置范围为450-470MHz", 402, 336));
    c.push_back(Label("2.所配天线中心频率为463MHz±1.5MHz", 402, 378));
    c.push_back(Label("3.如需设置为其他频率请注意和天线频率的配合", 402, 420));

    // Controls with an ID, in template order (the tab order).
    c.push_back(Tab(IDC_PORT, K::DropDownList, "", {47, 11, 43, 77}));
    // The height of 51 runs past the button at y 47 because a combo box's template height, as in
    // Win32, includes its dropped list.
    c.push_back(Tab(IDC_BAUD, K::DropDownList, "", {47, 29, 43, 51}, SerialRateItems()));
    c.push_back(Tab(IDC_OPEN_CLOSE, K::PushButton, "Button1", {47, 47, 43, 17}));
    c.push_back(Tab(IDC_AUTO_CLEAR, K::CheckBox, "自动清空", {10, 87, 44, 15}));
    c.push_back(Tab(IDC_TEXT_DISPLAY, K::CheckBox, "文本显示", {10, 112, 44, 15}));
    c.push_back(Tab(IDC_FRAME_BREAK, K::CheckBox, "帧换行", {10, 137, 44, 15}));
    c.push_back(Tab(IDC_CLEAR_RX, K::PushButton, "清空接收区", {63, 88, 45, 17}));
    c.push_back(Tab(IDC_CLEAR_COUNTERS, K::PushButton, "清空计数", {63, 122, 45, 17}));
    c.push_back(Tab(IDC_TEXT_SEND, K::CheckBox, "文本", {9, 246, 27, 14}));
    c.push_back(Tab(IDC_AUTO_SEND, K::CheckBox, "自动发送", {40, 246, 44, 14}));
    c.push_back(Tab(IDC_PERIOD, K::Edit, "", {88, 246, 26, 14}));
    c.push_back(Tab(IDC_SEND, K::PushButton, "发送", {138, 246, 32, 15}));
    c.push_back(Tab(IDC_SEND_BOX, K::MultiLineEdit, "", {175, 247, 389, 14}));
    c.push_back(Tab(IDC_READ, K::PushButton, "读取", {14, 289, 45, 17}));
    c.push_back(Tab(IDC_SET, K::PushButton, "设置", {14, 332, 45, 17}));
    c.push_back(Tab(IDC_RADIO_BAUD, K::DropDownList, "", {122, 282, 41, 52}, SerialRateItems()));
    c.push_back(Tab(IDC_SWITCH_RADIO_BAUD, K::PushButton, "切换", {122, 303, 42, 16}));
    c.push_back(Tab(IDC_CHANNEL, K::DropDownList, "", {232, 282, 41, 96},
                    {"1通道", "2通道", "3通道", "4通道", "5通道", "6通道", "7通道", "8通道"}));
    c.push_back(Tab(IDC_SWITCH_CHANNEL, K::PushButton, "切换", {232, 303, 42, 16}));
    for (int i = 0; i < 4; ++i)
        c.push_back(Tab(IDC_FREQ1 + i, K::Edit, "", {122, rows[i] - 2, 51, 13}));
    // Needs eight consecutive IDs from IDC_FREQ1: i = 3 gives IDC_FREQ1 + 7 for channel 8, at y
    // 423 - 2 = 421.
    for (int i = 0; i < 4; ++i)
        c.push_back(Tab(IDC_FREQ1 + 4 + i, K::Edit, "", {301, rows[i] - 2, 51, 13}));
    ControlTemplate ok = Tab(IDOK, K::DefPushButton, "确定", {522, 7, 50, 14});
    // Must be cleared before push_back, which stores a copy.
    ok.visible = false;
    c.push_back(ok);
    ControlTemplate cancel = Tab(IDCANCEL, K::PushButton, "取消", {522, 23, 50, 14});
    cancel.visible = false;
    c.push_back(cancel);
    c.push_back(Tab(IDC_RX_VIEW, K::RichEdit, "", {124, 1, 439, 233}));
    // Unlike the captions, the counters have an ID and a fixed width, so their text can be
    // replaced at run time.
    c.push_back({IDC_RX_FRAMES, K::Label, "", {60, 161, 51, 12}, {}});
    c.push_back({IDC_RX_BYTES, K::Label, "", {60, 180, 51, 12}, {}});
    c.push_back({IDC_TX_FRAMES, K::Label, "", {60, 199, 51, 12}, {}});
    c.push_back({IDC_TX_BYTES, K::Label, "", {60, 218, 51, 12}, {}});
    c.push_back({IDC_ICON_CLOSED, K::Icon, "", {16, 44, 20, 20}, {}, IDI_DOT_BLACK});
    // Same rectangle as the icon before it, and both start visible: which one shows is not decided
    // by the template.
    c.push_back({IDC_ICON_OPEN, K::Icon, "", {16, 44, 20, 20}, {}, IDI_DOT_RED});
    c.push_back(Tab(IDC_AIR_BAUD, K::DropDownList, "", {342, 282, 41, 37}, {"9600", "19200"}));
    c.push_back(Tab(IDC_SWITCH_AIR_BAUD, K::PushButton, "切换", {342, 303, 42, 16}));
    c.push_back(Tab(IDC_START_TEST, K::PushButton, "启动测试", {14, 375, 45, 17}));
    // Shares its rectangle with the start button, so only one of the two can usefully be shown at
    // a time.
    c.push_back(Tab(IDC_STOP_TEST, K::PushButton, "停止测试", {14, 375, 45, 17}));
    c.push_back(Tab(IDC_DEFAULTS, K::PushButton, "默然值", {14, 418, 45, 17}));
    return t;
}

} // namespace

const DialogTemplate& ConfigDialogTemplate()
{
    // A function-local static is initialised once, even with concurrent first calls, and the
    // returned reference stays valid until the program's static objects are destroyed.
    static const DialogTemplate kTemplate = Build();
    return kTemplate;
}
