// CPortList: the machine's serial ports in ascending port number.
//
// Filled from the port namespace (platform/port_names.h), whose "COMn" names
// play the part of the serial-port values the list was designed around.
#pragma once

#include "platform/port_names.h"
#include "platform/text.h"
#include "platform/window.h"

#include <functional>
#include <optional>
#include <vector>

struct PortEntry {
    int nPort;
    Text strName;
    Text strDevice; // the device the name stands for
    Text strTip;    // what the selector's tooltip says of it
    DeviceNode node; // the node the device was when the list was filled
};

class CPortList
{
  public:
    // Where the names come from: false when the enumeration cannot run at all.
    using Enumeration = std::function<bool(std::vector<SerialPortName>&)>;

    // A name is held in a data area of this many bytes, its terminating zero
    // included; a longer one does not fit (see LoadFromRegistry).
    static constexpr int kNameArea = 80;

    CPortList() = default;
    virtual ~CPortList() = default;

    // Ports folder, tty class and /dev to enumerate (the machine's own when
    // never set, taken when the list is filled).
    void SetRoots(PortNamespaceRoots roots);
    PortNamespaceRoots Roots() const { return m_roots ? *m_roots : DefaultPortRoots(); }
    // The ports there are now, as the list is filled from (false: none can be known).
    bool Enumerate(std::vector<SerialPortName>& out) const;
    // Names in a chosen order, for cases the namespace itself never yields.
    void SetEnumeration(Enumeration enumeration);

    int LoadFromRegistry(WindowHost& host);
    Text GetNameAt(int position) const;
    // The device behind the entry at position.
    Text DeviceAt(int position) const;
    // What the selector's tooltip says of the entry at position.
    Text TipAt(int position) const;
    // The entry named name (the first of them), or nullptr.
    const PortEntry* Find(const Text& name) const;
    // Whether the port of entry still stands for the device it was filled
    // with: empty when it does, else why not (CP936, for the user).
    Text ChangedSince(const PortEntry& entry) const;
    static int PortNumberFromName(const Text& name);

    int m_nCount = 0;
    std::vector<PortEntry> m_entries;

  private:
    void Insert(PortEntry entry);

    std::optional<PortNamespaceRoots> m_roots;
    Enumeration m_enumeration;
};
