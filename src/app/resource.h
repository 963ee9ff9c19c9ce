// Resource identifiers of dialog template 102: controls, icons, timers.
#pragma once

constexpr int IDD_CONFIG_DIALOG = 102;

constexpr int IDI_APPLE = 139;     // application icon
constexpr int IDI_DOT_BLACK = 140; // port closed
constexpr int IDI_DOT_RED = 141;   // port open

enum ControlId : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDC_RX_VIEW = 1000,        // receive view and radio log
    IDC_PORT = 1001,           // port selector
    IDC_BAUD = 1002,           // port baud selector
    IDC_OPEN_CLOSE = 1003,     // open/close toggle
    IDC_AUTO_CLEAR = 1004,     // "自动清空"
    IDC_TEXT_DISPLAY = 1005,   // "文本显示"
    IDC_FRAME_BREAK = 1006,    // "帧换行"
    IDC_CLEAR_RX = 1007,       // "清空接收区"
    IDC_CLEAR_COUNTERS = 1008, // "清空计数"
    IDC_RX_FRAMES = 1009,
    IDC_RX_BYTES = 1010,
    IDC_TX_FRAMES = 1011,
    IDC_TX_BYTES = 1012,
    IDC_TEXT_SEND = 1013, // "文本"
    IDC_AUTO_SEND = 1016, // "自动发送"
    IDC_PERIOD = 1019,    // auto-send period in ms
    IDC_SEND = 1022,      // "发送"
    IDC_SEND_BOX = 1025,
    IDC_READ = 1028,       // "读取"
    IDC_SET = 1029,        // "设置"
    IDC_RADIO_BAUD = 1030, // radio serial baud selector
    IDC_SWITCH_RADIO_BAUD = 1031,
    IDC_CHANNEL = 1032, // channel selector
    IDC_SWITCH_CHANNEL = 1033,
    IDC_FREQ1 = 1034, // channel k's frequency box is IDC_FREQ1 + k - 1
    IDC_FREQ8 = 1041,
    IDC_SWITCH_AIR_BAUD = 1042,
    IDC_ICON_CLOSED = 1043,
    IDC_ICON_OPEN = 1044,
    IDC_START_TEST = 1045, // "启动测试"
    IDC_AIR_BAUD = 1046,   // air baud selector
    IDC_STOP_TEST = 1047,  // "停止测试"
    IDC_DEFAULTS = 1048,   // "默然值"
};

// Timers of the dialog; every one is used one-shot.
constexpr unsigned kFirstTimer = 1;
constexpr unsigned kLastTimer = 43;

// Entries of the receive view's context menu, delivered as commands.
enum MenuCommandId : int {
    IDM_SAVE_VIEW = 40001,   // "保存接收区…"
    IDM_START_LOG = 40002,   // "记录会话到文件…"
    IDM_STOP_LOG = 40003,    // "停止记录"
    IDM_FRAME_TIMES = 40004, // "帧前显示时间"
    IDM_AUTO_REOPEN = 40005, // "设备重新连接时自动打开"
    IDM_GUIDE = 40006,       // "使用说明" (F1)
    IDM_ABOUT = 40007,       // "关于…"
    IDM_FIND = 40008,        // "查找…" (Ctrl+F)
    IDM_ZOOM_IN = 40009,     // "放大" (Ctrl+=)
    IDM_ZOOM_OUT = 40010,    // "缩小" (Ctrl+-)
    IDM_ZOOM_RESET = 40011,  // "原始大小" (Ctrl+0)
    IDM_LINK_TEST = 40012,   // "链路测试…"
};

// Beyond the procedures' range, so closing the port leaves it running: it
// watches for a lost device to come back.
constexpr unsigned kReconnectTimer = 50;
