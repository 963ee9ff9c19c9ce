#include "ports/port_list.h"

int CPortList::LoadFromRegistry(WindowHost&) { return 0; }
Text CPortList::GetNameAt(int) const { return Text(); }
Text CPortList::DeviceAt(int) const { return Text(); }
int CPortList::PortNumberFromName(const Text&) { return 0; }
