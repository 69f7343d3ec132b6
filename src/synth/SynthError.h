#pragma once

#include <stdexcept>
#include <string>

namespace vorlane {

// A failure of the synthesizer's set-up or of a render: no SoundFont, one that
// cannot be loaded, a synthesizer FluidSynth cannot make, an audio file that
// cannot be written. The text says why in words a person can act on.
class CSynthError : public std::runtime_error {
  public:
    explicit CSynthError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vorlane
