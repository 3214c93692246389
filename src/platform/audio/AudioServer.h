#pragma once

#include <optional>

namespace kalido::audio {

// The sample rate the sound server's default output runs at (PulseAudio, or PipeWire through
// its PulseAudio interface). None when no server answers within timeoutMs; never starts one.
std::optional<int> ServerOutputRate(int timeoutMs = 1000);

} // namespace kalido::audio
