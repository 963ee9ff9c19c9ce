/*
 * Disables a set of buttons from Begin to End; meanwhile m_kept holds each one's state to restore,
 * which Enable changes.
 */
#include "radio/button_lock.h"

void RadioButtonLock::Begin(const Buttons& buttons)
{
    // A second pass would keep the disabled states.
    if (m_running) return;
    m_buttons = buttons;
    for (size_t i = 0; i < kButtons; ++i) {
        m_kept[i] = m_buttons[i]->IsWindowEnabled();
        m_buttons[i]->EnableWindow(false);
    }
    m_running = true;
}

void RadioButtonLock::End()
{
    if (!m_running) return;
    m_running = false;
    for (size_t i = 0; i < kButtons; ++i)
        m_buttons[i]->EnableWindow(m_kept[i]);
}

void RadioButtonLock::Enable(Control& button, bool enable)
{
    if (m_running) {
        for (size_t i = 0; i < kButtons; ++i) {
            if (m_buttons[i] == &button) {
                m_kept[i] = enable;
                return;
            }
        }
    }
    // Buttons outside the set change at once.
    button.EnableWindow(enable);
}
