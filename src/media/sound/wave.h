#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lv {

// Wave sound files, looked at from their chunks before any decoder sees
// them: the player and the checker judge them alike.

// What keeps a file from playing as a wave sound, or nothing.
std::optional<std::string> WaveFault(const std::string& bytes);

// The bytes the desktop's mixer would hold of a RIFF WAVE once converted to
// its 44.1 kHz 16-bit stereo, estimated from above; 0 when the format or
// data chunk is missing (the decoder then refuses the file itself). A small
// file of a low rate and few bits grows a hundredfold: an 8 MB wave at
// 4 kHz took 800 MB and 8 s to decode.
uint64_t WaveMixerBytes(const std::string& bytes);

// The most a wave may take in the mixer: six minutes of CD sound, far above
// any sound effect.
inline constexpr uint64_t kWaveMixerLimit = uint64_t{64} << 20;

// The reason given for a wave above that.
std::string WaveTooLongText();

}  // namespace lv
