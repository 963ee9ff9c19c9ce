// A dialog that does nothing with what its host hands it: for tests and
// benchmarks of a host's own workings (its controls, waits and boxes).
#pragma once

#include "platform/window.h"

class IdleDialog : public DialogProcedure
{
  public:
    int OnInitDialog() override { return 1; }
    int PreTranslateMessage(const WindowMessage&) override { return 0; }
    void OnCommand(int) override {}
    void OnTimer(unsigned) override {}
    intptr_t OnMessage(unsigned, uintptr_t, intptr_t) override { return 0; }
    void OnDestroy() override {}
};
