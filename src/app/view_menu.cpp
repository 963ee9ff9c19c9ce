/*
 * Keeps the receive view's menu as one table, used both to build the MenuCommands for the host and
 * to get from an id or a key back to an entry. SetupViewMenu asks each entry's checks for their
 * present state, and RunViewMenuEntry asks again before it runs a handler. The zoom handlers go
 * through ZoomView, which stores the new zoom and hands the menu over again.
 */
#include "app/view_menu.h"

#include "app/config_dlg.h"

#include <algorithm>

namespace
{

// Virtual keys of the shortcuts.
constexpr int VK_F1 = 0x70;
constexpr int VK_OEM_PLUS = 0xBB; // the key of = and +
constexpr int VK_OEM_MINUS = 0xBD;

bool Logging(const CConfigDlg& d)
{
    return d.m_sessionLog.Active();
}

// The text after a tab is only shown; the key that works is the key and ctrl pair at the end, so
// change both together. Entries with id 0 have no handler and must not reach RunViewMenuEntry.
const ViewMenuEntry kEntries[] = {
    {IDM_SAVE_VIEW, "保存接收区…", nullptr, nullptr, &CConfigDlg::OnSaveView},
    {IDM_START_LOG, "记录会话到文件…", nullptr, [](const CConfigDlg& d) { return !Logging(d); },
     &CConfigDlg::OnStartLog},
    {IDM_STOP_LOG, "停止记录", nullptr, Logging, &CConfigDlg::OnStopLog},
    {IDM_FRAME_TIMES, "帧前显示时间", [](const CConfigDlg& d) { return d.m_bFrameTimes; }, nullptr,
     &CConfigDlg::OnToggleFrameTimes},
    {IDM_AUTO_REOPEN, "设备重新连接时自动打开", [](const CConfigDlg& d) { return d.m_bAutoReopen; }, nullptr,
     &CConfigDlg::OnToggleAutoReopen},
    {0, nullptr, nullptr, nullptr, nullptr},
    {IDM_FIND, "查找…\tCtrl+F", nullptr, nullptr, &CConfigDlg::OnFind, 'F', true},
    {IDM_ZOOM_IN, "放大\tCtrl+=", nullptr, [](const CConfigDlg& d) { return d.m_nViewZoom < kMostZoom; },
     &CConfigDlg::OnZoomIn, VK_OEM_PLUS, true},
    {IDM_ZOOM_OUT, "缩小\tCtrl+-", nullptr, [](const CConfigDlg& d) { return d.m_nViewZoom > kLeastZoom; },
     &CConfigDlg::OnZoomOut, VK_OEM_MINUS, true},
    {IDM_ZOOM_RESET, "原始大小\tCtrl+0", nullptr, [](const CConfigDlg& d) { return d.m_nViewZoom != 0; },
     &CConfigDlg::OnZoomReset, '0', true},
    {0, nullptr, nullptr, nullptr, nullptr},
    {IDM_LINK_TEST, "链路测试…", nullptr, nullptr, &CConfigDlg::OnLinkTest},
    {0, nullptr, nullptr, nullptr, nullptr},
    {IDM_GUIDE, "使用说明\tF1", nullptr, nullptr, &CConfigDlg::OnOpenGuide, VK_F1},
    {IDM_ABOUT, "关于…", nullptr, nullptr, &CConfigDlg::OnAbout},
};

} // namespace

std::span<const ViewMenuEntry> ViewMenuEntries()
{
    return kEntries;
}

const ViewMenuEntry* ViewMenuEntryWithId(int id)
{
    for (const ViewMenuEntry& e : kEntries)
        if (e.id != 0 && e.id == id) return &e;
    return nullptr;
}

const ViewMenuEntry* ViewMenuEntryWithKey(int key, bool ctrl)
{
    // ctrl must match too: F1 finds the guide, Ctrl+F1 nothing. Key 0 is ruled out because it
    // would match the first entry without a key.
    for (const ViewMenuEntry& e : kEntries)
        if (e.id != 0 && e.key != 0 && e.key == key && e.ctrl == ctrl) return &e;
    return nullptr;
}

void CConfigDlg::SetupViewMenu()
{
    std::vector<MenuCommand> commands;
    for (const ViewMenuEntry& e : kEntries) {
        MenuCommand c;
        c.id = e.id;
        if (e.id != 0) {
            c.text = Ui(e.text);
            c.checkable = e.checked != nullptr;
            c.checked = e.checked && e.checked(*this);
            c.enabled = !e.enabled || e.enabled(*this);
        }
        commands.push_back(std::move(c));
    }
    Host().SetContextMenu(IDC_RX_VIEW, commands);
}

// A menu entry or its key: run when it can be chosen now.
bool CConfigDlg::RunViewMenuEntry(const ViewMenuEntry* entry)
{
    if (!entry) return false;
    // An entry that cannot be chosen now runs nothing but still counts as handled.
    if (!entry->enabled || entry->enabled(*this)) (this->*entry->handler)();
    return true;
}

void CConfigDlg::OnFind()
{
    Host().ShowFindBar(IDC_RX_VIEW);
}

void CConfigDlg::ZoomView(int steps)
{
    // steps is the zoom to set, not a change to it: at 16, OnZoomIn asks for 17 and stays at 16.
    m_nViewZoom = std::clamp(steps, kLeastZoom, kMostZoom);
    Host().SetZoom(IDC_RX_VIEW, m_nViewZoom);
    // The enabled state of the three zoom entries depends on m_nViewZoom.
    SetupViewMenu();
}

void CConfigDlg::OnZoomIn()
{
    ZoomView(m_nViewZoom + 1);
}

void CConfigDlg::OnZoomOut()
{
    ZoomView(m_nViewZoom - 1);
}

void CConfigDlg::OnZoomReset()
{
    ZoomView(0);
}
