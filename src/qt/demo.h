// The demo: the real dialog driven through its real widgets, step by step on
// the real clock, against whatever is linked as COM1 (the simulator, when
// scripts/run starts it). Asked for with K360_DEMO=1; used by scripts/run when
// there is no display.
#pragma once

class QtHost;

bool DemoRequested();
// Call as the host's shown hook: opens COM1, waits for the link, reads,
// programs eight frequencies, saving a screenshot after each stage beside the
// program (k360-demo-<n>-<stage>.png), prints the receive view's text as UTF-8
// and closes the dialog.
void StartDemo(QtHost& host);
