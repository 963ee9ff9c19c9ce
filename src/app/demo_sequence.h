// The demo: the real dialog driven through its real controls, step by step
// on the real clock, against a simulated radio that the host started for the
// demo alone (never a port the user or the machine has). Asked for with
// K360_DEMO=1.
//
// The sequence is the same on every window host; a host supplies a driver
// that clicks, types and looks at its own controls, and the port of its
// simulator.
#pragma once

#include <functional>
#include <memory>
#include <string>

class DemoDriver
{
  public:
    virtual ~DemoDriver() = default;
    // The port of the simulator the host started for the demo, as "COMn".
    virtual std::string RadioPort() const = 0;
    virtual bool SelectPort(const std::string& name) = 0; // false when the selector lacks it
    virtual void Click(int id) = 0;
    virtual void Type(int id, const char* utf8) = 0; // replaces the box's text as typing does
    virtual bool Enabled(int id) const = 0;
    virtual bool Checked(int id) const = 0;
    virtual std::string ViewUtf8() const = 0;
    // Presses OK on a message box that is up and returns its text as UTF-8;
    // empty when none is up.
    virtual std::string DismissBox() = 0;
    // Saves the dialog as a PNG; false when it cannot.
    virtual bool SaveShot(const std::string& path) = 0;
    // Where the screenshots go (the current folder).
    virtual std::string ShotFolder() const = 0;
    // Calls tick every ms milliseconds until StopTicks.
    virtual void Every(unsigned ms, std::function<void()> tick) = 0;
    virtual void StopTicks() = 0;
    virtual void Close() = 0;
};

bool DemoRequested();
// Opens the simulator's port, waits for the link, reads, programs eight
// frequencies, saving a screenshot after each stage
// (k360-demo-<n>-<stage>.png), prints the receive view's text as UTF-8 and
// closes the dialog. Call once the dialog is shown.
void StartDemo(std::unique_ptr<DemoDriver> driver);
// After the dialog has closed: whether the demo went through to its end.
bool DemoSucceeded();
