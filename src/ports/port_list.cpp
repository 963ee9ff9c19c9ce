#include "ports/port_list.h"

#include "platform/encoding.h"

#include <algorithm>
#include <utility>

void CPortList::SetRoots(PortNamespaceRoots roots)
{
    m_roots = std::move(roots);
}

void CPortList::SetEnumeration(Enumeration enumeration)
{
    m_enumeration = std::move(enumeration);
}

bool CPortList::Enumerate(std::vector<SerialPortName>& out) const
{
    if (m_enumeration) return m_enumeration(out);
    return EnumerateSerialPorts(Roots(), out);
}

// Before the first entry with a greater number: equal numbers keep the order
// in which they were found.
void CPortList::Insert(PortEntry entry)
{
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry.nPort,
                                     [](int n, const PortEntry& e) { return n < e.nPort; });
    m_entries.insert(at, std::move(entry));
}

int CPortList::LoadFromRegistry(WindowHost& host)
{
    m_entries.clear();
    m_nCount = 0;
    std::vector<SerialPortName> found;
    if (!Enumerate(found)) {
        host.MessageBox(Ui("错误：无法打开有关的hKEY"));
        return 0;
    }
    for (const SerialPortName& port : found) {
        // The value data ends at its first zero byte. A name that does not fit
        // the data area is still counted, but as an empty name with number 0:
        // never offered, and never cut into the name of some other port.
        std::string data = port.name.substr(0, port.name.find('\0'));
        std::string device = port.device;
        std::string tip = port.description;
        if (data.size() >= static_cast<size_t>(kNameArea)) {
            data.clear();
            device.clear();
            tip.clear();
        }
        const DeviceNode node = NodeOf(device);
        PortEntry entry{0, Text(std::move(data)), Ui(device), Ui(tip), node};
        entry.nPort = PortNumberFromName(entry.strName);
        Insert(std::move(entry));
        ++m_nCount;
    }
    return 0;
}

Text CPortList::GetNameAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_entries.size())) return Text();
    return m_entries[static_cast<size_t>(position)].strName;
}

Text CPortList::DeviceAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_entries.size())) return Text();
    return m_entries[static_cast<size_t>(position)].strDevice;
}

Text CPortList::TipAt(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_entries.size())) return Text();
    return m_entries[static_cast<size_t>(position)].strTip;
}

// The first three characters ("COM") are skipped unexamined.
int CPortList::PortNumberFromName(const Text& name)
{
    return AtoI(name.Mid(3));
}

const PortEntry* CPortList::Find(const Text& name) const
{
    for (const PortEntry& e : m_entries)
        if (e.strName == name) return &e;
    return nullptr;
}

Text CPortList::ChangedSince(const PortEntry& entry) const
{
    std::vector<SerialPortName> now;
    if (!Enumerate(now)) now.clear();
    for (const SerialPortName& p : now) {
        if (p.number != entry.nPort) continue;
        const std::string listed = Cp936ToUtf8(entry.strDevice.bytes());
        if (p.device != listed && !SameDevice(p.device, listed))
            return entry.strName + Ui("现在指向另一个设备 " + p.device + "（列表中为 ") + entry.strDevice + Ui("）");
        if (NodeOf(p.device) != entry.node)
            return entry.strName + Ui("所指的设备 ") + entry.strDevice + Ui(" 已换成了另一个设备");
        return Text();
    }
    return entry.strName + Ui("已不存在（列表中为 ") + entry.strDevice + Ui("）");
}
