// Why this user may not open a device: the group that owns it.
#pragma once

#include "platform/serial_line.h"

#include <string>

// Fills accessDenied, deviceGroup, inDeviceGroup, groupMayUse, deviceOwner
// and deviceMode of error for a device
// whose open was refused for want of permission. Serial devices are owned by
// a group (dialout on Debian) whose members may use them.
void DescribeAccess(const std::string& devicePath, LineError& error);
