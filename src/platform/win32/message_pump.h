// What a wait of the GUI thread keeps running on Windows: messages other
// threads send (served by the peek itself), painting and the rest of the
// windows' own traffic. Input, timer ticks, the system menu's commands and
// the program's posted messages stay queued until the wait is over, so no
// handler starts inside another's wait.
#pragma once

// Dispatches what is queued for this thread but what waits; returns at once.
void ServeAllButInput();
// ServeAllButInput, then sleeps until a message comes or ms have passed.
void ServeAllButInputFor(unsigned ms);

// While one lives, the GUI thread is busy in a wait the user should see:
// the windows show the wait cursor (the host asks WaitShown()).
class ShownWait
{
  public:
    ShownWait();
    ~ShownWait();
    ShownWait(const ShownWait&) = delete;
    ShownWait& operator=(const ShownWait&) = delete;
};
bool WaitShown();
