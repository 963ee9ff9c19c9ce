// DialogHarness: one CConfigDlg on a VirtualHost with a data folder of its own.
//
//     DialogHarness h;                        // fresh $XDG_CONFIG_HOME, dialog constructed
//     h.SeedFrequencyFile("463.1250\r\n");    // optional: files before start-up
//     auto wire = h.AttachWire(1);            // optional: COM1 is an in-memory line
//     h.Start();                              // OnInitDialog
//     h.host.Select(IDC_PORT, 0);             // h.dlg is the CConfigDlg
//     h.host.Click(IDC_OPEN_CLOSE);
//     h.host.Advance(100);
//     ...
//     // destruction: closes the dialog (OnDestroy), destroys it (the port
//     // object's destructor ends the monitor thread), restores the
//     // environment and removes the data folder.
//
// The data folder is a new directory under $K360_BUILD_DIR/test-data (ctest
// sets K360_BUILD_DIR) or the system's temporary directory; XDG_CONFIG_HOME
// points at it for the harness's life, so DataFolder() and PortsFolder()
// resolve inside it. The port list is rooted there too, with an empty tty
// class: it never shows the machine's ports, only attached wires.
//
// Anything that answers on a wire (the radio model, a test script) hooks in
// through host.AddPump / host.AddQuietCheck.
#pragma once

#include "app/config_dlg.h"
#include "virtual_host.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

class MemoryWire;

class DialogHarness
{
  public:
    DialogHarness();
    ~DialogHarness();
    DialogHarness(const DialogHarness&) = delete;
    DialogHarness& operator=(const DialogHarness&) = delete;

    // Calls OnInitDialog through the host.
    void Start() { host.Start(*m_dlg); }
    // The close command (OnDestroy); the dialog object stays until destruction.
    void Close() { host.Close(); }

    // $XDG_CONFIG_HOME/k360/ of this harness, with a trailing '/'.
    std::string DataFolder() const { return m_configHome + "/k360/"; }
    std::string PortsFolder() const { return DataFolder() + "ports/"; }
    std::string SendBoxPath() const { return DataFolder() + "digitalserial.txt"; }
    std::string FrequencyPath() const { return DataFolder() + "frequency.txt"; }

    // Files as raw bytes (CP936, CR LF as stored). Read: nullopt when missing.
    void SeedSendBoxFile(const std::string& bytes) { WriteFile(SendBoxPath(), bytes); }
    void SeedFrequencyFile(const std::string& bytes) { WriteFile(FrequencyPath(), bytes); }
    std::optional<std::string> ReadSendBoxFile() const { return ReadFile(SendBoxPath()); }
    std::optional<std::string> ReadFrequencyFile() const { return ReadFile(FrequencyPath()); }
    static void WriteFile(const std::string& path, const std::string& bytes);
    static std::optional<std::string> ReadFile(const std::string& path);

    // Makes COM<portNumber> an in-memory line and returns the peer's end: a
    // link COMn -> /dev/null in the ports folder (so the port list shows it),
    // the dialog's port list rooted in this harness's folders (no machine
    // ports), and the port's line opener mapping the number to the wire's
    // program end. The wire's Quiet() becomes a quiet check of the host.
    // Call before Start() for the port to appear in the selector. Ports not
    // attached cannot be opened ("此串口不可用").
    std::shared_ptr<MemoryWire> AttachWire(int portNumber);

  private:
    void OfferAttachedWires();

    std::map<int, std::shared_ptr<MemoryWire>> m_wires; // port number -> wire
    std::optional<std::string> m_savedXdg;              // XDG_CONFIG_HOME before the harness
    std::string m_configHome;                           // set in the environment from here on

  public:
    VirtualHost host;

  private:
    std::unique_ptr<CConfigDlg> m_dlg;

  public:
    CConfigDlg& dlg; // constructed, not started
};
