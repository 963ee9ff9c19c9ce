#include "dialog_harness.h"

#include "test_folders.h"

#include "memory_line.h"
#include "platform/serial_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace
{

std::optional<std::string> Environment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A new, empty directory for one harness, and XDG_CONFIG_HOME pointing at it.
std::string MakeConfigHome()
{
    std::error_code ec;
    const std::optional<std::string> buildDir = Environment("K360_BUILD_DIR");
    const std::filesystem::path base =
        buildDir ? std::filesystem::path(*buildDir) / "test-data" : std::filesystem::temp_directory_path(ec);
    std::filesystem::create_directories(base, ec);
    const std::string folder = MakeTempFolder(base.string(), "k360-", &ec);
    if (folder.empty()) ADD_FAILURE() << "cannot create a data folder under " << base << ": " << ec.message();
    SetEnvironment(kConfigHomeVariable, folder);
    return folder;
}

} // namespace

DialogHarness::DialogHarness()
    : m_savedXdg(Environment(kConfigHomeVariable)), m_configHome(MakeConfigHome()),
      m_dlg(std::make_unique<CConfigDlg>(host)), dlg(*m_dlg)
{
    // The port list sees this harness's ports folder and an empty tty class:
    // no port of the machine, only the wires a test attaches.
    std::error_code ignored;
    std::filesystem::create_directories(m_configHome + "/sys/class/tty", ignored);
    std::filesystem::create_directories(m_configHome + "/dev", ignored);
    dlg.m_portList.SetRoots({PortsFolder(), m_configHome + "/sys/class/tty", m_configHome + "/dev"});
    OfferAttachedWires();
}

DialogHarness::~DialogHarness()
{
    host.Close();
    m_dlg.reset(); // the port object's destructor ends the monitor thread
    if (m_savedXdg)
        SetEnvironment(kConfigHomeVariable, *m_savedXdg);
    else
        UnsetEnvironment(kConfigHomeVariable);
    std::error_code ignored;
    std::filesystem::remove_all(m_configHome, ignored);
}

void DialogHarness::WriteFile(const std::string& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::optional<std::string> DialogHarness::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The port list offers the attached wires in ascending number, as the
// namespace would list devices linked under those numbers, and no port of
// the machine.
void DialogHarness::OfferAttachedWires()
{
    dlg.m_portList.SetEnumeration([this](std::vector<SerialPortName>& out) {
        out.clear();
        for (const auto& [number, attached] : m_wires)
            out.push_back({number, "COM" + std::to_string(number), "memory:COM" + std::to_string(number)});
        return true;
    });
}

std::shared_ptr<MemoryWire> DialogHarness::AttachWire(int portNumber)
{
    std::shared_ptr<MemoryWire> wire = MemoryWire::Create();
    m_wires[portNumber] = wire;
    // The peer's bytes arrive at the virtual time they are written.
    wire->SetClock([clock = &host] { return clock->MonotonicNow(); });
    dlg.m_comPort.SetLineOpener([this](int number) -> std::unique_ptr<SerialLine> {
        const auto it = m_wires.find(number);
        return it != m_wires.end() ? it->second->OpenProgramEnd() : nullptr;
    });
    host.AddQuietCheck([wire] { return wire->Quiet(); });
    return wire;
}
