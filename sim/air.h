// The air between two radios: what becomes of a burst of data one radio
// sends. It is heard only by a radio on the same channel frequency at the same
// air baud rate; it arrives after the air's delay plus its own air time at the
// air rate (a radio sends one burst at a time, so bursts queue behind each
// other), unless it is lost (a chance per burst, or a fade it overlaps); bits
// of a burst that arrives may be flipped. The randomness comes from a seed,
// so one seed gives one run.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct AirOptions {
    double lossProbability = 0; // per burst
    int delayMs = 0;
    double bitErrorRate = 0;    // per bit
    int fadeMs = 0;             // the air is dead for fadeMs...
    int fadePeriodMs = 0;       // ...at the start of every period (0: never)
    uint32_t seed = 1;
};

enum class BurstFate { Delivered, Lost, Faded, Unheard };

struct AirBurst {
    BurstFate fate = BurstFate::Delivered;
    std::vector<uint8_t> bytes; // as they arrive
    int64_t arriveMs = 0;
    int flippedBits = 0;
};

// What the air did in one direction.
struct AirCounts {
    int64_t bursts = 0, delivered = 0, lost = 0, faded = 0, unheard = 0, damaged = 0, flippedBits = 0;
};

class Air
{
  public:
    explicit Air(const AirOptions& options);

    // A burst radio `from` (0 or 1) sends at nowMs at airBaud; heard: the
    // other radio is on the same frequency at the same air rate.
    AirBurst Send(int from, std::vector<uint8_t> bytes, int64_t nowMs, int airBaud, bool heard);
    const AirCounts& Counts(int from) const { return m_counts[from]; }

    // Milliseconds the bytes take on the air at the rate (8 bits a byte).
    static int64_t AirTimeMs(size_t bytes, int airBaud);

  private:
    bool InFade(int64_t startMs, int64_t endMs) const;

    AirOptions m_options;
    std::mt19937 m_random;
    int64_t m_freeAtMs[2] = {0, 0};
    AirCounts m_counts[2];
};
