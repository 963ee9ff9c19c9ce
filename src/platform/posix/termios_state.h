// LineState <-> termios: speed, character size, parity and stop bits.
#pragma once

#include "platform/serial_line.h"

#include <termios.h>

// The termios speed constant for a baud rate, or B0 when there is none.
speed_t SpeedConstant(int baud);
// The baud rate of a speed constant, 0 when unknown.
int BaudOfSpeed(speed_t speed);

// Raw mode with the line settings of state applied. False (EINVAL) when the
// baud rate has no speed constant.
bool ApplyLineState(const LineState& state, termios& t);
// Reads baud, parity, data and stop bits out of t; other fields stay.
void ReadLineState(const termios& t, LineState& state);
// The fields ApplyLineState sets, compared: what a device may silently refuse.
bool SameLineSettings(const termios& a, const termios& b);
