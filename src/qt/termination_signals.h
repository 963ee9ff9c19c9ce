// SIGTERM and SIGHUP (the session ends, a service manager stops the program)
// close the window as its close box does: the dialog's shut-down runs, so the
// send box and settings.ini are saved, and the program ends normally.
#pragma once

class QtHost;

// From here on, for the rest of the process. The request waits for the event
// loop, so one that comes before the window is up closes it once it is.
void CloseOnTerminationSignals(QtHost& host);
