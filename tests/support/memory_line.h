// An in-memory serial cable for tests: the program's end is a SerialLine that
// CComPort opens; the other end (a test script or the radio model) is driven
// through MemoryWire. Each end has a line speed; a byte sent at a speed the
// other end does not listen at arrives garbled.
//
// Garbling is deterministic: a byte b that crosses between ends of different
// speeds arrives as Garble(b) == b ^ 0xFF (one byte for one byte), so a reply
// pattern never matches by chance and a test can predict what arrives.
// The program's end opens at 9600 baud, the speed of a port nobody has set
// yet; its configuration then sets ProgramSpeed(). The peer starts at 9600.
// Bytes the peer writes while no program end is open are lost, as on a cable
// with nobody listening.
#pragma once

#include "platform/monotonic_time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SerialLine;

class MemoryWire : public std::enable_shared_from_this<MemoryWire>
{
  public:
    static std::shared_ptr<MemoryWire> Create();
    static uint8_t Garble(uint8_t byte) { return static_cast<uint8_t>(byte ^ 0xFF); }
    virtual ~MemoryWire() = default;

    // The program's end, for CComPort's line opener. Opening it while an
    // earlier program end is still open fails (nullptr), as a busy device does.
    virtual std::unique_ptr<SerialLine> OpenProgramEnd() = 0;

    // ---- the peer's end; callable from any thread ----
    // Bytes toward the program, sent at the peer's speed.
    virtual void PeerWrite(const std::vector<uint8_t>& bytes) = 0;
    virtual void SetPeerSpeed(int baud) = 0;
    // The clock that stamps each PeerWrite as the arrival of its bytes (the
    // monotonic clock unless a test gives its virtual one).
    virtual void SetClock(std::function<MonotonicTime()> clock) = 0;
    virtual int PeerSpeed() const = 0;
    // The speed the program configured (0 while its end is closed).
    virtual int ProgramSpeed() const = 0;
    // Takes every byte the program has written so far (as the peer received
    // them: garbled where the speeds differed).
    virtual std::vector<uint8_t> PeerTake() = 0;
    // The device disappears: the program's end reports it gone.
    virtual void HangUp() = 0;
    virtual bool ProgramEndOpen() const = 0;

    // True when nothing is in flight: the program end is closed, or its
    // monitor thread waits on the line with nothing to wake it (no unread
    // input, no write requested, no stop) — so every byte the peer wrote has
    // been read and handed on, and every byte the program wrote is with the peer.
    virtual bool Quiet() const = 0;
    // Blocks until Quiet() or until timeoutMs has passed; returns Quiet().
    // Quiet() only becomes true when the monitor thread enters its wait or the
    // program end closes, and both wake this at once: no polling needed.
    virtual bool WaitQuiet(int timeoutMs) const = 0;

    // Fault injection: the next time the program's end runs this configuration
    // step it fails with the system's "invalid argument" text (once).
    enum class ConfigStep { Timeouts, EventMask, GetState, SetState };
    virtual void FailConfigStep(ConfigStep step) = 0;
};
