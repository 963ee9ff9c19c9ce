// The wire trace: one line per chunk, "t+<ms> RX <hex>" for bytes from the
// program, "t+<ms> TX <hex>" for bytes to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string TraceLine(int64_t ms, bool received, const uint8_t* bytes, size_t count);
