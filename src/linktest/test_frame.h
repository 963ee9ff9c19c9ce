// The link test's frames and how a receiver finds them in what arrives.
//
// A frame is printable ASCII, so it can never hold the byte pair 55 AA (no
// radio takes it for a command) nor a lone 55 ('U' is never used):
//
//     <SSSSSSSSTTTTTTTTTTTTpayload...CCCCCCCC>
//
// '<', the sequence number (8 hex digits), the send time in microseconds of
// the test's clock (12 hex digits), payload letters up to the frame's size,
// the CRC-32 of everything between '<' and it (8 hex digits), '>'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace linktest
{

inline constexpr int kMinFrameBytes = 30;
inline constexpr int kMaxFrameBytes = 1024;

std::vector<uint8_t> BuildTestFrame(uint32_t sequence, uint64_t sendUs, int size);

struct FoundFrame {
    bool good = false;     // false: bytes arrived, but damaged
    uint32_t sequence = 0; // of a good frame
    uint64_t sendUs = 0;
};

// Finds frames of one size in a stream of bytes. Bytes between frames that
// cannot be one (a start marker hit by a bit error, a part of a frame) count
// as damaged frames, one per frame's length or part of it.
class FrameReader
{
  public:
    explicit FrameReader(int size) : m_size(static_cast<size_t>(size)) {}
    std::vector<FoundFrame> Feed(const uint8_t* bytes, size_t count);
    // The end of the test: what is left is damaged.
    std::vector<FoundFrame> Finish();

  private:
    void CountSkipped(std::vector<FoundFrame>& out);

    size_t m_size;
    std::vector<uint8_t> m_held;
    size_t m_skipped = 0; // bytes passed over since the last frame
};

} // namespace linktest
