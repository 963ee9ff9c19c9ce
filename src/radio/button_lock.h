// One radio procedure at a time: while one runs, the buttons that start
// another are disabled, and a click that still arrives is ignored. The
// procedure's own steps may meanwhile enable or disable those buttons (the
// test buttons swap at the press, programming enables its button before its
// read-back): the lock keeps each such state and shows it when the procedure
// ends, so the buttons end in the state the procedure gives them.
#pragma once

#include "platform/control.h"

#include <array>
#include <cstddef>

class RadioButtonLock
{
  public:
    static constexpr size_t kButtons = 7;
    using Buttons = std::array<Control*, kButtons>;

    // Disables the buttons, keeping their states; a lock already held stays as it is.
    void Begin(const Buttons& buttons);
    // Gives each button its kept state; without a lock, nothing.
    void End();
    bool Running() const { return m_running; }
    // Enables or disables a button now, or, while the lock is held, once it ends.
    void Enable(Control& button, bool enable);

  private:
    Buttons m_buttons{};
    std::array<bool, kButtons> m_kept{};
    bool m_running = false;
};
