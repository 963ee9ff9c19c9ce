// A control object bound to one control of the dialog (DDX_Control): a thin
// handle that forwards to the window host by control ID.
#pragma once

#include "platform/window.h"

// Keeps no control state of its own: apart from GetDlgCtrlID, the getters and setters pass the
// stored ID on to the host, so two handles bound to the same host and ID work on the same control.
// Bind has to come first, because the host pointer starts out null and is used without a check.
// The pointer is borrowed and not deleted here, so the host must outlive every use of the handle.
class Control
{
  public:
    void Bind(WindowHost* host, int id)
    {
        m_host = host;
        m_id = id;
    }
    int GetDlgCtrlID() const { return m_id; }

    Text GetWindowText() const { return m_host->GetWindowText(m_id); }
    void SetWindowText(const Text& text) { m_host->SetWindowText(m_id, text); }
    void EnableWindow(bool enable) { m_host->EnableWindow(m_id, enable); }
    bool IsWindowEnabled() const { return m_host->IsWindowEnabled(m_id); }
    void ShowWindow(bool show) { m_host->ShowWindow(m_id, show); }
    bool IsWindowVisible() const { return m_host->IsWindowVisible(m_id); }

    int AddString(const Text& item) { return m_host->AddString(m_id, item); }
    void ResetContent() { m_host->ResetContent(m_id); }
    int GetCount() const { return m_host->GetCount(m_id); }
    Text GetLBText(int index) const { return m_host->GetLBText(m_id, index); }
    // The first item with this text, or -1.
    int FindItem(const Text& item) const
    {
        // Whole texts are compared from index 0 up, so of two equal items the lower index is
        // returned.
        for (int i = 0; i < GetCount(); ++i)
            if (GetLBText(i) == item) return i;
        return -1;
    }
    int GetCurSel() const { return m_host->GetCurSel(m_id); }
    void SetCurSel(int index) { m_host->SetCurSel(m_id, index); }
    void SetItemTip(int index, const Text& tip) { m_host->SetItemTip(m_id, index, tip); }

    int GetCheck() const { return m_host->GetCheck(m_id); }
    void SetCheck(int check) { m_host->SetCheck(m_id, check); }

    void InsertAtStart(const Text& text) { m_host->InsertAtStart(m_id, text); }
    void AppendAtEnd(const Text& text) { m_host->AppendAtEnd(m_id, text); }
    int GetLineCount() const { return m_host->GetLineCount(m_id); }

  private:
    WindowHost* m_host = nullptr;
    int m_id = 0;
};
