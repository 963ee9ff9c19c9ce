// CPortList: the machine's serial ports in ascending port number.
//
// Placeholder of the public interface the dialog uses; port discovery fills it in.
#pragma once

#include "platform/text.h"
#include "platform/window.h"

#include <vector>

struct PortEntry {
    int nPort;
    Text strName;
    Text strDevice;   // the device the name stands for
};

class CPortList {
public:
    CPortList() = default;
    virtual ~CPortList() = default;

    int LoadFromRegistry(WindowHost& host);
    Text GetNameAt(int position) const;
    // The device behind the entry at position (shown as the selector's tooltip).
    Text DeviceAt(int position) const;
    static int PortNumberFromName(const Text& name);

    int m_nCount = 0;
    std::vector<PortEntry> m_entries;
};
