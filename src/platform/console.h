// The program's standard streams and stop requests as the system sees them.
#pragma once

// True when standard error is a terminal (a person watches it).
bool StandardErrorIsTerminal();
// The width of that terminal in columns; 0 when it is none or unknown.
int StandardErrorColumns();

// From now on a stop request (SIGINT, SIGTERM; on Windows Ctrl-C, Ctrl-Break
// and the console closing) is counted instead of ending the program, so that
// it can end its work itself; a second request ends it at once with
// `exitStatus`. A hang-up (SIGHUP, where there is one) is counted too.
void CatchStopRequests(int exitStatus);
int StopRequests();
int HangUps();
