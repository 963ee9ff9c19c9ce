// The radio's channel-frequency field, as the radio holds it: 3 bytes, two
// 12-bit counts of 12.5 kHz steps one after the other, big-endian: first N,
// counted from 450 MHz, then P, counted from 443.6 MHz (P = N + 512 for the
// same frequency). The radio reads a channel's frequency back from N.
#pragma once

#include <array>
#include <cstdint>

struct ChannelField {
    std::array<uint8_t, 3> bytes;
};

inline constexpr int kStepsPerMhz = 80;        // 12.5 kHz
inline constexpr int kStepsBelowBandForP = 512; // 6.4 MHz: 443.6 is P's zero

// The field of the frequency N steps above 450 MHz (0-4095 fit).
ChannelField FieldOfStep(int n);
// N of a field.
int StepOfField(const ChannelField& field);
double MhzOfStep(int n);
// The step at or below mhz: the field says no more than that.
int StepAtOrBelow(double mhz);
